#include "shared/forms/Anclas.h"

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

} // namespace shared
