#pragma once

#include <QString>
#include <QStringList>

/// The program's help: the whole program's, and each command's.
namespace cli
{

/// The commands, in the order the help lists them.
QStringList ordenes();

QString ayudaGeneral();
/// The help of `orden`; empty for a command that does not exist.
QString ayudaOrden(const QString &orden);
/// "cartel 0.1.0".
QString textoVersion();

} // namespace cli
