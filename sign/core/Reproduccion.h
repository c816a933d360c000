#pragma once

#include <QByteArray>
#include <QList>

namespace sign
{

/// The width of the virtual sign's display unless told otherwise, in columns.
inline constexpr int AnchoPantalla = 80;

/// One still of a display and how long it stays.
struct Cuadro {
    QByteArray columnas; ///< one column byte per display column, left first
    int ms = 0;

    friend bool operator==(const Cuadro &, const Cuadro &) = default;
};

/// How the virtual sign plays its memory (the data bytes of a recording) on a display `ancho`
/// columns wide: one pass, from an empty display to an empty display, to be played again and
/// again. Whatever shows a message in motion plays it through here, so that it moves as the
/// virtual sign shows it.
///
/// The sign's own timing is not known here, so this is a plausible approximation, not a
/// measurement. Columns enter at the right and move left one column per step. Each command
/// acts when it reaches the right edge, that is once every column before it has entered:
///   Pausa larga       the display stands still about 2 s
///   Pausa corta       about 0.7 s
///   Detenido          about 1.5 s
///   Parpadea          the display goes dark and lit again, 3 times
///   Apagado           the display is dark for 1 s
///   Barrido izq.      the display is wiped dark column by column, right to left
///   Sale x der.       the text moves right until it has left
///   Sale x abajo      the text moves down a row at a time until it has left
///   Desaparece        the display goes dark at once
///   paragraph end     the text leaves at the left before the next enters
///   message separator as a paragraph end, then the empty display for 1 s
/// Any other byte (an unknown effect, a turnero number's end, the closing's mark) shows
/// nothing. After the last byte the text leaves at the left and the empty display stays a
/// moment before the pass starts again.
QList<Cuadro> reproducir(const QByteArray &datos, int ancho);

/// Whether no still of `cuadros` lights a dot.
bool apagada(const QList<Cuadro> &cuadros);

/// How long one pass of `cuadros` lasts, in milliseconds.
qint64 duracion(const QList<Cuadro> &cuadros);

} // namespace sign
