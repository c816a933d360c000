#pragma once

#include <QString>
#include <QStringList>

namespace servidor
{

/// Where the running server of a working folder listens, for the programs that tell a user
/// where to go: servidor/escucha.json, {"direcciones": ["http://HOST:PUERTO", ...]}, written by
/// the server when it starts.

/// The address a server listens on when nothing else is said.
QString direccionPorOmision();

/// The addresses in servidor/escucha.json of `carpetaTrabajo`; only direccionPorOmision() when
/// the file is missing, damaged or lists none.
QStringList direccionesEscucha(const QString &carpetaTrabajo);

/// Writes `direcciones` into servidor/escucha.json of `carpetaTrabajo` (the folder made when
/// missing). False with the reason, ready to print, in `error` when it could not.
bool guardarEscucha(const QString &carpetaTrabajo, const QStringList &direcciones,
                    QString *error = nullptr);

/// Removes servidor/escucha.json of `carpetaTrabajo`: the server that wrote it has stopped.
void quitarEscucha(const QString &carpetaTrabajo);

} // namespace servidor
