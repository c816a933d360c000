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

/// The smallest dots a display that takes the room it is given is drawn with (2 pixels apart),
/// so that a wide sign fits a small screen.
EstiloPuntos estiloPantallaMinimo();

/// The largest dots, in the proportions of estiloPantalla, with which a display `ancho` columns
/// wide fits within `lugar`; never smaller than estiloPantallaMinimo().
EstiloPuntos estiloQueCabe(int ancho, QSize lugar);

/// Paints the sign's face showing `columnas`, the first at the left, from (0, 0): the
/// background over tamanoDibujo(columnas.size(), estilo), and the columns as pintarCartel draws
/// them within the margin.
void pintarPantalla(QPainter &pintor, QByteArrayView columnas, const EstiloPuntos &estilo);

} // namespace shared
