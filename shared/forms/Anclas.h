#pragma once

#include <QList>
#include <QPointer>
#include <QRect>
#include <QScrollArea>
#include <QSize>
#include <QWidget>

namespace shared
{

/// How a control placed in twips follows its window when the window grows past its laid-out
/// size: each share is the part of the growth (0 to 1) by which the control moves or grows.
/// A control with no shares stays where the layout put it.
struct Ancla {
    double moverX = 0;
    double moverY = 0;
    double crecerX = 0;
    double crecerY = 0;
};

/// Anchors for the controls of a window laid out in fixed positions. The layout is the smallest
/// size; when the window is larger, every anchored control moves and grows by its shares of the
/// extra width and height.
class Anclas
{
public:
    /// Takes `w`'s present geometry as its place at the laid-out size.
    void anclar(QWidget *w, Ancla ancla);
    /// Places every anchored control for a window `extra` larger than its layout.
    void ajustar(QSize extra);

private:
    struct Control {
        QPointer<QWidget> widget;
        QRect base;
        Ancla ancla;
    };
    QList<Control> m_controles;
};

/// A window's controls in their laid-out places, with scroll bars when the window is smaller
/// than that (a small screen, a large scale): it has no frame and takes no focus, its widget takes
/// all the room it is given, and it asks for its widget's minimum size, the layout.
class Desplazable : public QScrollArea
{
public:
    explicit Desplazable(QWidget *parent = nullptr);
    QSize sizeHint() const override;
};

/// Where `rect` goes to lie within `area`: its own place moved in as little as it takes, its
/// top left corner in `area` when it is larger.
QPoint dentroDe(const QRect &rect, const QRect &area);

/// Gives the window `ventana` the size `deseado`, or less where the screen it opens on has
/// less room (a small screen, a large scale), keeping room for the title bar and borders the
/// window manager adds; a shown window is moved back inside that screen. The window's
/// contents must take the smaller size (a layout, or scroll bars). When the height is cut,
/// the width grows by `barra`, the vertical scroll bar that then appears; when the width is cut,
/// the height grows by as much, for the horizontal one.
void encuadrarEnPantalla(QWidget *ventana, QSize deseado, int barra = 0);

} // namespace shared
