#pragma once

#include "glyph/core/GlyphGrid.h"

#include <QRandomGenerator>
#include <QStringList>

/// A grid drawn from rows of text, row 1 first: '#' is a lit dot, anything else a dark one.
inline glyph::GlyphGrid drawn(const QStringList &rows)
{
    glyph::GlyphGrid g;
    for (int r = 1; r <= glyph::Filas && r <= rows.size(); ++r) {
        for (int c = 1; c <= glyph::Columnas && c <= rows[r - 1].size(); ++c)
            g.set(r, c, rows[r - 1][c - 1] == u'#');
    }
    return g;
}

/// A grid of dots lit at random, the same for the same seed.
inline glyph::GlyphGrid randomGrid(quint32 seed)
{
    QRandomGenerator rng(seed);
    glyph::GlyphGrid g;
    for (int r = 1; r <= glyph::Filas; ++r) {
        for (int c = 1; c <= glyph::Columnas; ++c)
            g.set(r, c, rng.bounded(2) == 1);
    }
    return g;
}
