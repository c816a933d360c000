/*
 * Sizes and places windows laid out in fixed positions. Anclas remembers each control's laid-out
 * geometry and shifts it by rounded shares of the extra room. Desplazable scrolls a layout that
 * does not fit. encuadrarEnPantalla cuts a window down to its screen's free area and, when the
 * window is shown, moves it back inside through dentroDe.
 */
#include "shared/forms/Anclas.h"

#include <QScreen>

#include <algorithm>
#include <cmath>

namespace shared
{

void Anclas::anclar(QWidget *w, Ancla ancla)
{
    // The geometry is taken now, so controls must be anchored while the window is at its laid-out
    // size.
    m_controles.append({w, w->geometry(), ancla});
}

void Anclas::ajustar(QSize extra)
{
    // A window smaller than its layout gives no negative extra: its controls stay at their base
    // places.
    const int dx = std::max(0, extra.width());
    const int dy = std::max(0, extra.height());
    // lround rounds halves away from zero: a share of 0.5 of 25 pixels moves a control by 13.
    const auto parte = [](double share, int d) { return int(std::lround(share * d)); };
    for (const Control &c : std::as_const(m_controles)) {
        if (!c.widget)
            continue;
        const Ancla &a = c.ancla;
        c.widget->setGeometry(c.base.x() + parte(a.moverX, dx), c.base.y() + parte(a.moverY, dy),
                              c.base.width() + parte(a.crecerX, dx),
                              c.base.height() + parte(a.crecerY, dy));
    }
}

Desplazable::Desplazable(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("desplazable"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // The keys move among the controls, and the area scrolls to the one that takes the focus.
    setFocusPolicy(Qt::NoFocus);
}

QSize Desplazable::sizeHint() const
{
    const int marco = 2 * frameWidth();
    return widget() ? widget()->minimumSize() + QSize(marco, marco) : QScrollArea::sizeHint();
}

QPoint dentroDe(const QRect &rect, const QRect &area)
{
    // Example: a rect 300 wide at left 900 in an area from 0 that is 1000 wide is clamped to at
    // most 700, so its left edge lands at 700; when the rect is wider than the area, the max makes
    // the bound the area's left edge.
    return {std::clamp(rect.left(), area.left(),
                       std::max(area.left(), area.left() + area.width() - rect.width())),
            std::clamp(rect.top(), area.top(),
                       std::max(area.top(), area.top() + area.height() - rect.height()))};
}

void encuadrarEnPantalla(QWidget *ventana, QSize deseado, int barra)
{
    const QScreen *pantalla = ventana->screen();
    if (!pantalla)
        return;
    const QRect area = pantalla->availableGeometry();
    // The title bar and the borders, which the window's own size does not include.
    const QSize marco(16, 48);
    const QSize lugar = area.size() - marco;
    // The checks use the size first asked for, so the width added for a vertical bar cannot itself
    // bring in a horizontal bar. With room 1000x700, 900x800 and barra 17, the window becomes
    // 917x700.
    const QSize pedido = deseado;
    if (pedido.height() > lugar.height())
        deseado.rwidth() += barra;
    if (pedido.width() > lugar.width())
        deseado.rheight() += barra;
    ventana->resize(deseado.boundedTo(lugar));
    if (!ventana->isVisible())
        return;
    const QRect fuera = ventana->frameGeometry();
    if (area.contains(fuera))
        return;
    ventana->move(dentroDe(fuera, area));
}

} // namespace shared
