/*
 * Draws the arrow pictures of the transform buttons with QPainter paths. There are two base
 * shapes, a straight arrow pointing up and a curved arrow turning left, and the other four are
 * made by rotating or mirroring them. Each picture is a transparent pixmap sized in device pixels,
 * with its device pixel ratio set to the scale, so it lays out at its logical size and stays sharp
 * on dense screens. The ink is one deep blue made legible for the palette by shared::colorLegible.
 */
#include "glyph/forms/Flechas.h"

#include "shared/forms/Paleta.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>

namespace glyph
{
namespace
{

const QColor kTinta(28, 78, 150);

QPixmap blank(int w, int h, qreal escala)
{
    // At escala 2 a 23 by 28 arrow becomes a 46 by 56 pixel image that still lays out as 23 by 28.
    // qRound keeps fractional scales whole: at 1.5 it is 35 by 42.
    QPixmap pixmap(qRound(w * escala), qRound(h * escala));
    pixmap.setDevicePixelRatio(escala);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// An arrow pointing up, 23 by 28.
QPixmap flechaArriba(const QColor &tinta, qreal escala)
{
    QPixmap pixmap = blank(23, 28, escala);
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
    p.fillPath(path, tinta);
    return pixmap;
}

// A curved arrow turning to the left, 25 by 16.
QPixmap giroIzquierda(const QColor &tinta, qreal escala)
{
    QPixmap pixmap = blank(25, 16, escala);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arc;
    arc.moveTo(21.5, 15);
    arc.cubicTo(22, 1.5, 6, 1.5, 6, 9);
    p.setPen(QPen(tinta, 3.2, Qt::SolidLine, Qt::FlatCap));
    p.drawPath(arc);
    QPainterPath head;
    head.moveTo(0.5, 8);
    head.lineTo(11.5, 8);
    head.lineTo(6, 15.5);
    head.closeSubpath();
    p.fillPath(head, tinta);
    return pixmap;
}

// Turned and mirrored copies keep the scale of the picture they come from.
QPixmap girada(const QPixmap &pixmap, const QTransform &giro)
{
    QPixmap result = pixmap.transformed(giro);
    result.setDevicePixelRatio(pixmap.devicePixelRatio());
    return result;
}

} // namespace

QColor tintaFlechas(const QPalette &paleta)
{
    return shared::colorLegible(kTinta, paleta);
}

QPixmap flecha(Flecha tipo, const QPalette &paleta, qreal escala)
{
    const QColor tinta = tintaFlechas(paleta);
    // Scales below 1 are raised to 1, so a picture never has fewer pixels than its logical size.
    escala = std::max<qreal>(escala, 1);
    switch (tipo) {
    case Flecha::Arriba:
        return flechaArriba(tinta, escala);
    case Flecha::Abajo:
        // A 180 degree turn points the upward arrow down; -90 and 90 point it left and right and
        // make it 28 by 23.
        return girada(flechaArriba(tinta, escala), QTransform().rotate(180));
    case Flecha::Izquierda:
        return girada(flechaArriba(tinta, escala), QTransform().rotate(-90));
    case Flecha::Derecha:
        return girada(flechaArriba(tinta, escala), QTransform().rotate(90));
    case Flecha::GiroIzquierda:
        return giroIzquierda(tinta, escala);
    case Flecha::GiroDerecha:
        // Mirroring left to right turns the left-turning arrow into the right-turning one.
        return girada(giroIzquierda(tinta, escala), QTransform().scale(-1, 1));
    }
    return {};
}

} // namespace glyph
