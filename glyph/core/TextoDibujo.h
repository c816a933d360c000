#pragma once

#include "glyph/core/GlyphGrid.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

/// Drawings as text: the drawn form of the shipped fonts' sources, read by the build into font
/// files, and the clipboard's text of a drawing, so that a design copied from Glifora can be
/// pasted into such a source and back, or into a mail.
///
///     ; a comment
///     == A
///     .###.
///     #...#
///     ...
///
/// A header "== X" naming the character, then seven rows, top first, of '#' (lit) and '.'
/// (dark), as wide as the drawing: column 1 to its last lit column (one column for a blank
/// drawing). Lines starting with ';' are comments.
namespace glyph
{

/// The drawing as text, with the header when `caracter` is not empty. Lines end in '\n'.
QString dibujoComoTexto(const GlyphGrid &grid, const QString &caracter = {});

/// The two ways a text of drawings is read.
enum class FormaTexto {
    /// A font's source: any number of drawings, each a header "== X" of one character and the
    /// seven lines under it as its rows, all of one width (1 to 10), of '#' and '.' only, with
    /// a lit dot in its first and last column; no character twice. Comment lines and empty
    /// lines stand between drawings.
    Fuente,
    /// Text pasted into the editor: one drawing, with or without its header, placed at row 1,
    /// column 1. Takes the form above and art from other text files: a lit dot is any of
    /// # X x * 1 █ ■ ●, a dark one any of . 0 - _ · or a space, and a row shorter than the
    /// others is dark to its end. Comment lines are skipped, as are empty lines before and
    /// after the rows; an empty line between rows is a dark row. A margin of spaces before
    /// every row is not part of the drawing (art indented in a text). Fewer than 7 rows or 10
    /// columns leave the rest of the grid dark.
    Pegado,
};

struct DibujoLeido {
    QString caracter; ///< what its header names; empty without a header
    GlyphGrid grid;
};

struct LecturaDibujos {
    QList<DibujoLeido> dibujos; ///< in the order of the text: those read before any error
    QString error;              ///< empty when the text was read whole
    int linea = 0;              ///< the line (from 1) the error is about
};

/// Reads the drawings of a text in the given form; on the first error stops and says why and
/// where. A font's source is told in the build's terse words; pasted text as a sentence for
/// the user, which names the line itself.
LecturaDibujos leerDibujos(const QString &texto, FormaTexto forma);

/// The one drawing of a pasted text (FormaTexto::Pegado). Nothing comes back when the text is
/// not one drawing that fits: more than 10 columns or 7 rows, a character that is no dot, more
/// than one header with its rows, or no rows at all; `error` then says why.
std::optional<GlyphGrid> dibujoDeTexto(const QString &texto, QString *error = nullptr);

/// The type of the clipboard's exact copy of a drawing, beside its text.
inline constexpr char kTipoMimeDibujo[] = "application/x-glifora-dibujo";

/// The exact copy: the ten column values, column 1 first, separated by spaces.
QByteArray dibujoComoDatos(const GlyphGrid &grid);

/// The drawing of an exact copy; nothing when the data is not ten values from 0 to 127.
std::optional<GlyphGrid> dibujoDeDatos(const QByteArray &datos);

} // namespace glyph
