#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace cartel
{

/// The data bytes as the sign's drawing takes them.
QList<int> comoEnteros(const QByteArray &datos);

/// Replaces `archivo` in one step with the PNG drawing of `datos` (shared::dibujarCartel):
/// the same picture Pasacor draws of the message that was recorded.
bool guardarImagen(const QString &archivo, const QByteArray &datos, QString *error);

} // namespace cartel
