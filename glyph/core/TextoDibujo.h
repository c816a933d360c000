#pragma once

#include "glyph/core/GlyphGrid.h"

#include <QByteArray>
#include <QString>

#include <optional>

/// A drawing as text, for the clipboard: the drawn form of the shipped fonts' sources, so that
/// a design copied from Glifora can be pasted into such a source and back, or into a mail.
///
///     == A
///     .###.
///     #...#
///     ...
///
/// A header "== X" naming the character, then seven rows, top first, of '#' (lit) and '.'
/// (dark), as wide as the drawing: column 1 to its last lit column (one column for a blank
/// drawing).
namespace glyph
{

/// The drawing as text, with the header when `caracter` is not empty. Lines end in '\n'.
QString dibujoComoTexto(const GlyphGrid &grid, const QString &caracter = {});

/// Reads a drawing from text, placed at row 1, column 1. Takes the form above and art from other
/// text files: a lit dot is any of # X x * 1 █ ■ ●, a dark one any of . 0 - _ · or a space, and a
/// row shorter than the others is dark to its end. Lines starting with ';' and a header "== X"
/// are skipped, as are empty lines before and after the rows; an empty line between rows is a
/// dark row. A margin of spaces before every row is not part of the drawing (art indented in a
/// text). Fewer than 7 rows or 10 columns leave the rest of the grid dark.
///
/// Nothing comes back when the text is not one drawing that fits: more than 10 columns or 7
/// rows, a character that is no dot, more than one header with its rows, or no rows at all;
/// `error` then says why, in Spanish, as a sentence for the user.
std::optional<GlyphGrid> dibujoDeTexto(const QString &texto, QString *error = nullptr);

/// The type of the clipboard's exact copy of a drawing, beside its text.
inline constexpr char kTipoMimeDibujo[] = "application/x-glifora-dibujo";

/// The exact copy: the ten column values, column 1 first, separated by spaces.
QByteArray dibujoComoDatos(const GlyphGrid &grid);

/// The drawing of an exact copy; nothing when the data is not ten values from 0 to 127.
std::optional<GlyphGrid> dibujoDeDatos(const QByteArray &datos);

} // namespace glyph
