#pragma once

#include <QStringList>

/// The program's commands, from the command line to the exit status.
namespace cli
{

/// Runs the command line `argumentos` (without the program's name) and gives the exit status.
int ejecutar(const QStringList &argumentos);

/// Each command, from its arguments (those after its name, with a --carpeta given before it)
/// to the exit status.
int ordenGrabar(const QStringList &argumentos);
int ordenTurnero(const QStringList &argumentos);
int ordenPuertos(const QStringList &argumentos);
int ordenContar(const QStringList &argumentos);
int ordenImagen(const QStringList &argumentos);
int ordenImportar(const QStringList &argumentos);

} // namespace cli
