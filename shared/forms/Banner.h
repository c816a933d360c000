#pragma once

#include <QPixmap>
#include <QString>

namespace shared
{

/// The title banner of a window: the program's name as lit dots on a dark sign face, the way
/// the sign itself would show it. `text` uses capital letters and spaces.
QPixmap bannerPixmap(const QString &text, int width, int height);

} // namespace shared
