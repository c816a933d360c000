#pragma once

#include "shared/core/FontRecord.h"

#include <QList>
#include <QString>

/// The drawn form of a font, from which the shipped font files are built: a UTF-8 text of
/// drawings in the form glyph::FormaTexto::Fuente describes (glyph/core/TextoDibujo.h).
namespace datos
{

struct FuenteTexto {
    QList<shared::FontRecord> glifos; ///< in the order of the text
    QString error;                    ///< empty when the text was read whole
    int linea = 0;                    ///< the line (from 1) where the error is
};

/// Reads a drawn font, each drawing a record of its character and column values. On the first
/// error stops and says where.
FuenteTexto leerFuenteTexto(const QString &texto);

/// Writes `glifos` as a new font file at `ruta` (replacing it), in order, one record each,
/// with the font file's own record writer. Empty string on success, else what failed.
QString escribirFuente(const QString &ruta, const QList<shared::FontRecord> &glifos);

} // namespace datos
