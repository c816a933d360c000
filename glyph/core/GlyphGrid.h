#pragma once

#include "shared/core/FontRecord.h"

#include <array>

namespace glyph
{

inline constexpr int Filas = 7;
inline constexpr int Columnas = 10;

/// The editor's 7 by 10 dots. Cell (r, c) has row r = 1..7 (1 at the top) and column
/// c = 1..10 (1 at the left), as the window names its check boxes.
class GlyphGrid
{
public:
    bool at(int r, int c) const { return m_cells[index(r, c)]; }
    void set(int r, int c, bool on) { m_cells[index(r, c)] = on; }

    /// Every cell on (true) or off (false).
    static GlyphGrid filled(bool on);

    friend bool operator==(const GlyphGrid &, const GlyphGrid &) = default;

private:
    static std::size_t index(int r, int c) { return std::size_t((r - 1) * Columnas + (c - 1)); }
    std::array<bool, Filas * Columnas> m_cells{};
};

/// Column value of one column from the states of its rows 1..7: row 1 weighs 1, row 7 weighs 64.
qint16 CalcCol(bool f1, bool f2, bool f3, bool f4, bool f5, bool f6, bool f7);

/// The ten column values of the grid, column 1 first.
shared::Glifo glifoDeGrilla(const GlyphGrid &grid);

/// The grid that shows a stored glyph. Each column is decided by subtracting the weights 64,
/// 32, ... 1 in turn, so 127 or more lights the whole column and a negative value none.
GlyphGrid grillaDeGlifo(const shared::Glifo &glyph);

// The transforms move cells and never lose one: shifts wrap round to the opposite edge,
// mirrors are taken about the middle of the whole grid, and quarter turns turn the 7 by 7
// square of columns 1..7 and leave columns 8..10 as they are.
GlyphGrid desplazarArriba(const GlyphGrid &g);
GlyphGrid desplazarAbajo(const GlyphGrid &g);
GlyphGrid desplazarIzquierda(const GlyphGrid &g);
GlyphGrid desplazarDerecha(const GlyphGrid &g);
GlyphGrid reflejoHorizontal(const GlyphGrid &g);
GlyphGrid reflejoVertical(const GlyphGrid &g);
GlyphGrid rotarIzquierda(const GlyphGrid &g); ///< counter-clockwise
GlyphGrid rotarDerecha(const GlyphGrid &g);   ///< clockwise: three quarter turns left

/// Every one of the 70 dots the other way round: lit dots go dark and dark dots light up, so
/// that a drawing becomes its negative. Twice gives the drawing back.
GlyphGrid invertir(const GlyphGrid &g);

} // namespace glyph
