#pragma once

#include <QByteArray>
#include <QString>

namespace cartel
{

/// Replaces `archivo` in one step with the PNG drawing of `datos` (shared::dibujarCartel):
/// the same picture Pasacor draws of the message that was recorded.
bool guardarImagen(const QString &archivo, const QByteArray &datos, QString *error);

} // namespace cartel
