#pragma once

#include <QWidget>

namespace shared
{

/// Window positions are kept in twips, as the sign's programs always laid them out: 15 twips
/// make one logical pixel at 96 dpi.
constexpr int tw(int twips)
{
    return twips / 15;
}

/// Places a control at (left, top) with (width, height), all in twips, inside its parent.
inline void placeTw(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(tw(left), tw(top), tw(width), tw(height));
}

} // namespace shared
