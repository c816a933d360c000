#pragma once

#include "glyph/core/GlyphGrid.h"

#include <deque>
#include <optional>
#include <vector>

namespace glyph
{

/// The changes of the drawing that can be undone and redone. Each step is the grid before and
/// after one change (a cell clicked, a fill or clear, a transform, a character read), so that
/// undoing and redoing are the same swap the other way round. Storing a character is not a
/// change of the drawing and never reaches the history.
class Historial
{
public:
    static constexpr int LimitePorDefecto = 200;

    /// Keeps at most `limite` steps to undo (at least 1); the oldest is forgotten first.
    explicit Historial(int limite = LimitePorDefecto);

    /// Records a change from `antes` to `despues`. A change that leaves the grid as it was adds
    /// no step and leaves the history as it was; any other drops the steps that could be
    /// redone. Returns whether a step was added.
    bool registrar(const GlyphGrid &antes, const GlyphGrid &despues);

    bool puedeDeshacer() const { return !m_hechos.empty(); }
    bool puedeRehacer() const { return !m_deshechos.empty(); }
    int pasosDeshacer() const { return int(m_hechos.size()); }
    int pasosRehacer() const { return int(m_deshechos.size()); }

    /// Takes back the latest step: the grid as it was before it, or nothing when there is none.
    std::optional<GlyphGrid> deshacer();
    /// Makes again the latest step undone: the grid as it was after it, or nothing.
    std::optional<GlyphGrid> rehacer();

private:
    struct Paso {
        GlyphGrid antes;
        GlyphGrid despues;
    };
    std::deque<Paso> m_hechos;
    std::vector<Paso> m_deshechos;
    int m_limite;
};

} // namespace glyph
