#pragma once

#include <QStringList>

/// The program's commands, from the command line to the exit status.
namespace cli
{

/// Runs the command line `argumentos` (without the program's name) and gives the exit status.
int ejecutar(const QStringList &argumentos);

} // namespace cli
