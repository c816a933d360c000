#include "glyph/core/GlyphGrid.h"

namespace glyph
{
namespace
{

// new(r, c) = old(from(r, c)) for every cell.
template <typename From> GlyphGrid remap(const GlyphGrid &old, From from)
{
    GlyphGrid result;
    for (int r = 1; r <= Rows; ++r) {
        for (int c = 1; c <= Cols; ++c) {
            const auto [fr, fc] = from(r, c);
            result.set(r, c, old.at(fr, fc));
        }
    }
    return result;
}

struct Cell {
    int r;
    int c;
};

} // namespace

GlyphGrid GlyphGrid::filled(bool on)
{
    GlyphGrid grid;
    grid.m_cells.fill(on);
    return grid;
}

qint16 CalcCol(bool f1, bool f2, bool f3, bool f4, bool f5, bool f6, bool f7)
{
    return qint16((f7 ? 64 : 0) + (f6 ? 32 : 0) + (f5 ? 16 : 0) + (f4 ? 8 : 0) + (f3 ? 4 : 0) +
                  (f2 ? 2 : 0) + (f1 ? 1 : 0));
}

shared::Glifo gridToGlyph(const GlyphGrid &grid)
{
    shared::Glifo glyph{};
    for (int c = 1; c <= Cols; ++c) {
        glyph[c - 1] = CalcCol(grid.at(1, c), grid.at(2, c), grid.at(3, c), grid.at(4, c),
                               grid.at(5, c), grid.at(6, c), grid.at(7, c));
    }
    return glyph;
}

GlyphGrid glyphToGrid(const shared::Glifo &glyph)
{
    GlyphGrid grid;
    for (int c = 1; c <= Cols; ++c) {
        int v = glyph[c - 1];
        for (int r = Rows; r >= 1; --r) {
            const int weight = 1 << (r - 1);
            if (v >= weight) {
                grid.set(r, c, true);
                v -= weight;
            }
        }
    }
    return grid;
}

GlyphGrid shiftUp(const GlyphGrid &g)
{
    return remap(g, [](int r, int c) { return Cell{r % Rows + 1, c}; });
}

GlyphGrid shiftDown(const GlyphGrid &g)
{
    return remap(g, [](int r, int c) { return Cell{(r + Rows - 2) % Rows + 1, c}; });
}

GlyphGrid shiftLeft(const GlyphGrid &g)
{
    return remap(g, [](int r, int c) { return Cell{r, c % Cols + 1}; });
}

GlyphGrid shiftRight(const GlyphGrid &g)
{
    return remap(g, [](int r, int c) { return Cell{r, (c + Cols - 2) % Cols + 1}; });
}

GlyphGrid mirrorLeftRight(const GlyphGrid &g)
{
    return remap(g, [](int r, int c) { return Cell{r, Cols + 1 - c}; });
}

GlyphGrid mirrorTopBottom(const GlyphGrid &g)
{
    return remap(g, [](int r, int c) { return Cell{Rows + 1 - r, c}; });
}

GlyphGrid rotateLeft(const GlyphGrid &g)
{
    return remap(g, [](int r, int c) { return c <= 7 ? Cell{c, 8 - r} : Cell{r, c}; });
}

GlyphGrid rotateRight(const GlyphGrid &g)
{
    return rotateLeft(rotateLeft(rotateLeft(g)));
}

GlyphGrid invertir(const GlyphGrid &g)
{
    GlyphGrid result;
    for (int r = 1; r <= Rows; ++r) {
        for (int c = 1; c <= Cols; ++c)
            result.set(r, c, !g.at(r, c));
    }
    return result;
}

} // namespace glyph
