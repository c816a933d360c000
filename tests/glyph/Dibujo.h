#pragma once

#include "glyph/core/GlyphGrid.h"

#include <QStringList>

/// A grid drawn from rows of text, row 1 first: '#' is a lit dot, anything else a dark one.
inline glyph::GlyphGrid drawn(const QStringList &rows)
{
    glyph::GlyphGrid g;
    for (int r = 1; r <= glyph::Rows && r <= rows.size(); ++r) {
        for (int c = 1; c <= glyph::Cols && c <= rows[r - 1].size(); ++c)
            g.set(r, c, rows[r - 1][c - 1] == u'#');
    }
    return g;
}
