/*
 * Adjusts colours and check box drawing so the programs stay readable on dark desktop themes.
 * paletaOscura decides which case applies. colorLegible and fondoLegible leave colours unchanged
 * in light palettes; in dark ones they move the HSL lightness, one for marks and text, the other
 * for backgrounds. EstiloLegible wraps Fusion and, in dark palettes only, draws an extra edge
 * around each check box square after Fusion has drawn it.
 */
#include "shared/forms/Paleta.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>

namespace shared
{

bool paletaOscura(const QPalette &paleta)
{
    return paleta.color(QPalette::Base).lightnessF() < 0.5 &&
           paleta.color(QPalette::Text).lightnessF() > paleta.color(QPalette::Base).lightnessF();
}

QColor colorLegible(const QColor &color, const QPalette &paleta)
{
    if (!paletaOscura(paleta))
        return color;
    const QColor hsl = color.toHsl();
    // Nearly grey dark colours have no hue to keep, so the palette's text colour stands in.
    if (hsl.hslSaturationF() < 0.1 && hsl.lightnessF() < 0.5)
        return paleta.color(QPalette::Text);
    // Full saturated hues are brightest at lightness 0.5; lifting them to 0.65-0.75 keeps the
    // hue recognisable (red stays red, green stays green) and reads on a dark base.
    const double luz = std::max<double>(hsl.lightnessF(), hsl.hslSaturationF() > 0.5 ? 0.68 : 0.75);
    return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), luz, hsl.alphaF()).toRgb();
}

EstiloLegible::EstiloLegible() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

QColor EstiloLegible::bordeCasilla(const QPalette &paleta, bool habilitada)
{
    const auto grupo = habilitada ? QPalette::Active : QPalette::Disabled;
    const QColor fondo = paleta.color(grupo, QPalette::Window);
    const QColor texto = paleta.color(grupo, QPalette::WindowText);
    // The disabled text colour is itself fainter: the same share of it gives a fainter edge.
    const double parte = 0.6;
    return QColor::fromRgbF(float(fondo.redF() + (texto.redF() - fondo.redF()) * parte),
                            float(fondo.greenF() + (texto.greenF() - fondo.greenF()) * parte),
                            float(fondo.blueF() + (texto.blueF() - fondo.blueF()) * parte));
}

void EstiloLegible::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                  QPainter *painter, const QWidget *widget) const
{
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (element != PE_IndicatorCheckBox || !paletaOscura(option->palette))
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    // The half-pixel shift puts a one-pixel pen on pixel centres, and the -1 adjust keeps the edge
    // inside the square.
    painter->translate(0.5, 0.5);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(bordeCasilla(option->palette, option->state & State_Enabled));
    painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

QColor fondoLegible(const QColor &color, const QPalette &paleta)
{
    if (!paletaOscura(paleta))
        return color;
    const QColor hsl = color.toHsl();
    return QColor::fromHslF(hsl.hslHueF(), std::min<double>(hsl.hslSaturationF(), 0.6), 0.25,
                            hsl.alphaF())
        .toRgb();
}

} // namespace shared
