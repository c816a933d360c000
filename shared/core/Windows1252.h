#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace shared
{

/// Files hold Windows-1252 bytes; in memory text is QString. These two convert at the file
/// boundary. Every byte decodes (the five bytes Windows-1252 leaves unassigned decode to the C1
/// control of the same number), so decoding then encoding gives back the same bytes.
QString fromWindows1252(QByteArrayView bytes);

/// Empty optional when some character has no Windows-1252 byte.
std::optional<QByteArray> toWindows1252(QStringView text);

} // namespace shared
