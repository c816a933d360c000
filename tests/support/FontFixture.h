#pragma once

#include "shared/core/FontRecord.h"
#include "tests/support/TestFiles.h"

#include <QList>
#include <QString>

/// A glyph `width` columns wide: its columns 1 to width lit on row 1 (value 1).
inline shared::Glyph glyphOfWidth(int width)
{
    shared::Glyph columns{};
    for (int c = 0; c < width && c < shared::GlyphColumns; ++c)
        columns[c] = 1;
    return columns;
}

/// Writes a font file holding `records` in order; false when it cannot be written.
inline bool writeFont(const QString &path, const QList<shared::FontRecord> &records)
{
    QByteArray bytes;
    for (const auto &record : records) {
        const auto encoded = shared::encodeRecord(record);
        if (!encoded)
            return false;
        bytes += *encoded;
    }
    return writeBytes(path, bytes);
}
