#pragma once

#include <QColor>
#include <QPalette>
#include <QPixmap>

namespace glyph
{

enum class Flecha { Arriba, Abajo, Izquierda, Derecha, GiroIzquierda, GiroDerecha };

/// The ink of the arrows: a deep blue on a light window, a light blue of the same hue on a dark
/// one, so that the arrows stand out on the buttons of either.
QColor tintaFlechas(const QPalette &paleta);

/// The pictures of the transform buttons, in `paleta`'s ink: straight arrows 23 by 28 (or 28 by
/// 23) pixels, curved arrows 25 by 16, drawn sharp at `escala` device pixels to a pixel.
QPixmap flecha(Flecha tipo, const QPalette &paleta, qreal escala = 1);

} // namespace glyph
