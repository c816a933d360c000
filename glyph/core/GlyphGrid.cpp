/*
 * Converts between the 70 cells and the ten column values a glyph stores. The transforms are built
 * on remap, which fills each cell of a fresh grid from one cell of the old grid. Every mapping
 * used is one to one, so no cell is lost or doubled.
 */
#include "glyph/core/GlyphGrid.h"

namespace glyph
{
namespace
{

// new(r, c) = old(from(r, c)) for every cell.
template <typename From> GlyphGrid remap(const GlyphGrid &old, From from)
{
    GlyphGrid result;
    for (int r = 1; r <= Filas; ++r) {
        for (int c = 1; c <= Columnas; ++c) {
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
    // For example, rows 1 and 7 lit give 1 + 64 = 65.
    return qint16((f7 ? 64 : 0) + (f6 ? 32 : 0) + (f5 ? 16 : 0) + (f4 ? 8 : 0) + (f3 ? 4 : 0) +
                  (f2 ? 2 : 0) + (f1 ? 1 : 0));
}

shared::Glifo glifoDeGrilla(const GlyphGrid &grid)
{
    shared::Glifo glyph{};
    for (int c = 1; c <= Columnas; ++c) {
        glyph[c - 1] = CalcCol(grid.at(1, c), grid.at(2, c), grid.at(3, c), grid.at(4, c),
                               grid.at(5, c), grid.at(6, c), grid.at(7, c));
    }
    return glyph;
}

GlyphGrid grillaDeGlifo(const shared::Glifo &glyph)
{
    GlyphGrid grid;
    for (int c = 1; c <= Columnas; ++c) {
        int v = glyph[c - 1];
        // Works from row 7 down: 65 lights row 7 (leaving 1), skips rows 6 to 2 and lights row 1.
        // Whatever remains past 127 is ignored.
        for (int r = Filas; r >= 1; --r) {
            const int weight = 1 << (r - 1);
            if (v >= weight) {
                grid.set(r, c, true);
                v -= weight;
            }
        }
    }
    return grid;
}

GlyphGrid desplazarArriba(const GlyphGrid &g)
{
    // New row 1 takes old row 2 and new row 7 takes old row 1, so the drawing moves up and its top
    // row wraps to the bottom.
    return remap(g, [](int r, int c) { return Cell{r % Filas + 1, c}; });
}

GlyphGrid desplazarAbajo(const GlyphGrid &g)
{
    // (r + 5) % 7 + 1 gives new row 1 from old row 7 and new row 2 from old row 1.
    return remap(g, [](int r, int c) { return Cell{(r + Filas - 2) % Filas + 1, c}; });
}

GlyphGrid desplazarIzquierda(const GlyphGrid &g)
{
    return remap(g, [](int r, int c) { return Cell{r, c % Columnas + 1}; });
}

GlyphGrid desplazarDerecha(const GlyphGrid &g)
{
    return remap(g, [](int r, int c) { return Cell{r, (c + Columnas - 2) % Columnas + 1}; });
}

GlyphGrid reflejoHorizontal(const GlyphGrid &g)
{
    return remap(g, [](int r, int c) { return Cell{r, Columnas + 1 - c}; });
}

GlyphGrid reflejoVertical(const GlyphGrid &g)
{
    return remap(g, [](int r, int c) { return Cell{Filas + 1 - r, c}; });
}

GlyphGrid rotarIzquierda(const GlyphGrid &g)
{
    // New (r, c) takes old (c, 8 - r), so the old top-left dot (1, 1) lands at (7, 1),
    // bottom-left.
    return remap(g, [](int r, int c) { return c <= 7 ? Cell{c, 8 - r} : Cell{r, c}; });
}

GlyphGrid rotarDerecha(const GlyphGrid &g)
{
    return rotarIzquierda(rotarIzquierda(rotarIzquierda(g)));
}

GlyphGrid invertir(const GlyphGrid &g)
{
    GlyphGrid result;
    for (int r = 1; r <= Filas; ++r) {
        for (int c = 1; c <= Columnas; ++c)
            result.set(r, c, !g.at(r, c));
    }
    return result;
}

} // namespace glyph
