#pragma once

#include <QColor>
#include <QPalette>

namespace shared
{

/// Whether `paleta` is a dark desktop theme: light text on a dark window.
bool paletaOscura(const QPalette &paleta);

/// A colour the programs draw text or marks with, readable on `paleta`'s base. In a light
/// palette it is `color` exactly; in a dark one, a colour of the same hue made light enough to
/// stand out on the dark base (black becomes the palette's own text colour).
QColor colorLegible(const QColor &color, const QPalette &paleta);

/// The same for a background behind text: in a dark palette, a dark shade of the same hue.
QColor fondoLegible(const QColor &color, const QPalette &paleta);

} // namespace shared
