#pragma once

#include <QPixmap>

namespace glyph
{

enum class Flecha { Arriba, Abajo, Izquierda, Derecha, GiroIzquierda, GiroDerecha };

/// The pictures of the transform buttons: straight arrows 23 by 28 (or 28 by 23) pixels,
/// curved arrows 25 by 16.
QPixmap flecha(Flecha tipo);

} // namespace glyph
