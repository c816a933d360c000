#include "shared/forms/Paleta.h"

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
    if (hsl.hslSaturationF() < 0.1 && hsl.lightnessF() < 0.5)
        return paleta.color(QPalette::Text);
    // Full saturated hues are brightest at lightness 0.5; lifting them to 0.65-0.75 keeps the
    // hue recognisable (red stays red, green stays green) and reads on a dark base.
    const double luz = std::max<double>(hsl.lightnessF(), hsl.hslSaturationF() > 0.5 ? 0.68 : 0.75);
    return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), luz, hsl.alphaF()).toRgb();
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
