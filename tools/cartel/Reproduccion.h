#pragma once

#include <QByteArray>
#include <QList>

namespace cartel
{

/// One still of the window's display and how long it stays.
struct Cuadro {
    QByteArray columnas; ///< one column byte per display column, left first
    int ms = 0;

    friend bool operator==(const Cuadro &, const Cuadro &) = default;
};

/// How the window plays the sign's memory on a display `ancho` columns wide: one pass, from
/// an empty display to an empty display, to be played again and again.
///
/// The sign's own timing is not known here, so this is a plausible approximation, not a
/// measurement. Columns enter at the right and move left one column per step. Each command
/// acts when it reaches the right edge, that is once every column before it has entered:
///   200 Pausa larga   the display stands still about 2 s
///   212 Pausa corta   about 0.7 s
///   206 Detenido      about 1.5 s
///   211 Parpadea      the display goes dark and lit again, 3 times
///   207 Apagado       the display is dark for 1 s
///   202 Barrido izq.  the display is wiped dark column by column, right to left
///   203 Sale x der.   the text moves right until it has left
///   205 Sale x abajo  the text moves down a row at a time until it has left
///   204 Desaparece    the display goes dark at once
///   201               a paragraph ends: the text leaves at the left before the next enters
///   201, 209          the message separator: as 201, then the empty display for 1 s
/// Any other byte (0, 208, 210, unknown codes) shows nothing. After the last byte the text
/// leaves at the left and the empty display stays a moment before the pass starts again.
QList<Cuadro> reproducir(const QByteArray &datos, int ancho);

} // namespace cartel
