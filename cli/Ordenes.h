#pragma once

#include "cli/Entorno.h"

#include <QStringList>

/// The program's commands, from the command line to the exit status.
namespace cli
{

/// Runs the command line `argumentos` (without the program's name) in `entorno` and gives the
/// exit status. One run at a time: entorno() is `entorno` until it returns.
int ejecutar(const QStringList &argumentos, const Entorno &entorno = Entorno());

/// Each command, from its arguments (those after its name, with a --carpeta given before it)
/// to the exit status.
int ordenGrabar(const QStringList &argumentos);
int ordenTurnero(const QStringList &argumentos);
int ordenPuertos(const QStringList &argumentos);
int ordenContar(const QStringList &argumentos);
int ordenImagen(const QStringList &argumentos);
int ordenImportar(const QStringList &argumentos);
int ordenDispositivos(const QStringList &argumentos);
int ordenServir(const QStringList &argumentos);
int ordenProgramacion(const QStringList &argumentos);
int ordenPublicar(const QStringList &argumentos);
int ordenFlota(const QStringList &argumentos);

} // namespace cli
