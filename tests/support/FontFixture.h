#pragma once

#include "shared/core/FontRecord.h"
#include "tests/support/TestFiles.h"

#include <QList>
#include <QString>

#include <initializer_list>

/// A glyph `width` columns wide: its columns 1 to width lit on row 1 (value 1).
inline shared::Glifo glyphOfWidth(int width)
{
    shared::Glifo columns{};
    for (int c = 0; c < width && c < shared::ColumnasPorGlifo; ++c)
        columns[c] = 1;
    return columns;
}

/// A glyph with the given column values from column 1, the others dark.
inline shared::Glifo glyphOf(std::initializer_list<int> columns)
{
    shared::Glifo g{};
    int c = 0;
    for (int v : columns)
        g[c++] = qint16(v);
    return g;
}

/// The recording tests' font: "I" with the columns 65, 127, 65; "o" with leading and inner
/// dark columns; "x" all dark; "<" a glyph of its own.
inline QList<shared::FontRecord> recordingFont()
{
    return {
        {QStringLiteral("I"), glyphOf({65, 127, 65})},
        {QStringLiteral("o"), glyphOf({0, 5, 0, 7})},
        {QStringLiteral("x"), glyphOf({})},
        {QStringLiteral("<"), glyphOf({8, 20, 34})},
    };
}

/// Writes a font file holding `records` in order; false when it cannot be written.
inline bool writeFont(const QString &path, const QList<shared::FontRecord> &records)
{
    QByteArray bytes;
    for (const auto &record : records) {
        const auto encoded = shared::codificarRegistro(record);
        if (!encoded)
            return false;
        bytes += *encoded;
    }
    return writeBytes(path, bytes);
}
