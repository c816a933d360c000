#pragma once

#include "glyph/core/GlyphGrid.h"

#include <QUndoStack>

namespace glyph
{

class Dibujo;

/// The changes of the drawing that can be undone and redone, on Qt's undo stack. Each step is
/// the grid before and after one change (a cell clicked, a stroke of the mouse, a fill or clear,
/// a transform, a character read, a paste), so that undoing and redoing are the same swap the
/// other way round. Storing a character is not a change of the drawing and never reaches it.
class HistorialDibujo : public QUndoStack
{
    Q_OBJECT
public:
    /// The steps kept to undo; the oldest is forgotten first.
    static constexpr int Limite = 200;

    explicit HistorialDibujo(Dibujo &dibujo, QObject *parent = nullptr);

    /// Records the change the drawing went through since it held `antes`, as one step. A change
    /// that leaves the grid as it was adds no step and leaves the history as it was; any other
    /// drops the steps that could be redone. Returns whether a step was added.
    bool registrar(const GlyphGrid &antes);

private:
    Dibujo &m_dibujo;
};

} // namespace glyph
