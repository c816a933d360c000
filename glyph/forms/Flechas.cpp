#include "glyph/forms/Flechas.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

namespace glyph
{
namespace
{

const QColor kTinta(28, 78, 150);

QPixmap blank(int w, int h)
{
    QPixmap pixmap(w, h);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// An arrow pointing up, 23 by 28.
QPixmap flechaArriba()
{
    QPixmap pixmap = blank(23, 28);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.moveTo(11.5, 1);
    path.lineTo(22, 12);
    path.lineTo(15, 12);
    path.lineTo(15, 27);
    path.lineTo(8, 27);
    path.lineTo(8, 12);
    path.lineTo(1, 12);
    path.closeSubpath();
    p.fillPath(path, kTinta);
    return pixmap;
}

// A curved arrow turning to the left, 25 by 16.
QPixmap giroIzquierda()
{
    QPixmap pixmap = blank(25, 16);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arc;
    arc.moveTo(21.5, 15);
    arc.cubicTo(22, 1.5, 6, 1.5, 6, 9);
    p.setPen(QPen(kTinta, 3.2, Qt::SolidLine, Qt::FlatCap));
    p.drawPath(arc);
    QPainterPath head;
    head.moveTo(0.5, 8);
    head.lineTo(11.5, 8);
    head.lineTo(6, 15.5);
    head.closeSubpath();
    p.fillPath(head, kTinta);
    return pixmap;
}

} // namespace

QPixmap flecha(Flecha tipo)
{
    switch (tipo) {
    case Flecha::Arriba:
        return flechaArriba();
    case Flecha::Abajo:
        return flechaArriba().transformed(QTransform().rotate(180));
    case Flecha::Izquierda:
        return flechaArriba().transformed(QTransform().rotate(-90));
    case Flecha::Derecha:
        return flechaArriba().transformed(QTransform().rotate(90));
    case Flecha::GiroIzquierda:
        return giroIzquierda();
    case Flecha::GiroDerecha:
        return giroIzquierda().transformed(QTransform().scale(-1, 1));
    }
    return {};
}

} // namespace glyph
