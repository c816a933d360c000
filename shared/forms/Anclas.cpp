#include "shared/forms/Anclas.h"

#include <QScreen>

#include <algorithm>
#include <cmath>

namespace shared
{

void Anclas::anclar(QWidget *w, Ancla ancla)
{
    m_controles.append({w, w->geometry(), ancla});
}

void Anclas::ajustar(QSize extra)
{
    const int dx = std::max(0, extra.width());
    const int dy = std::max(0, extra.height());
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

void encuadrarEnPantalla(QWidget *ventana, QSize deseado, int barra)
{
    const QScreen *pantalla = ventana->screen();
    if (!pantalla)
        return;
    const QRect area = pantalla->availableGeometry();
    // The title bar and the borders, which the window's own size does not include.
    const QSize marco(16, 48);
    const QSize lugar = area.size() - marco;
    if (deseado.height() > lugar.height())
        deseado.rwidth() += barra;
    ventana->resize(deseado.boundedTo(lugar));
    if (!ventana->isVisible())
        return;
    const QRect fuera = ventana->frameGeometry();
    if (area.contains(fuera))
        return;
    ventana->move(
        std::clamp(fuera.left(), area.left(), std::max(area.left(), area.right() - fuera.width())),
        std::clamp(fuera.top(), area.top(), std::max(area.top(), area.bottom() - fuera.height())));
}

} // namespace shared
