#pragma once

#include "shared/render/DibujoCartel.h"

#include <QByteArrayView>
#include <QSize>

class QPainter;

namespace shared
{

/// The dot sizes for a display `ancho` columns wide: large dots for the usual widths, smaller
/// ones keep a wide display within a screen.
EstiloPuntos estiloPantalla(int ancho);

/// The sign's face with its dots `paso` pixels apart (2 at least): its dots and margin in the
/// proportions estiloPantalla gives.
EstiloPuntos estiloConPaso(int paso);

/// The face of a display `ancho` columns wide with the largest dots whose drawing fits
/// `tamano`; the smallest dots when none fits.
EstiloPuntos estiloQueCabe(int ancho, QSize tamano);

/// Paints the sign's face showing `columnas`, the first at the left, from (0, 0): the
/// background over tamanoDibujo(columnas.size(), estilo), and the columns as pintarCartel draws
/// them within the margin.
void pintarPantalla(QPainter &pintor, QByteArrayView columnas, const EstiloPuntos &estilo);

} // namespace shared
