#include "glyph/forms/HistorialDibujo.h"

#include "glyph/core/Dibujo.h"

#include <QUndoCommand>

namespace glyph
{
namespace
{

/// One step: the drawing as it was before a change and as the change left it. It is pushed
/// once the change is made, so that its first redo finds the drawing as it leaves it.
class CambioDibujo : public QUndoCommand
{
public:
    CambioDibujo(Dibujo &dibujo, const GlyphGrid &antes)
        : m_dibujo(dibujo), m_antes(antes), m_despues(dibujo.grid())
    {
    }
    void undo() override { m_dibujo.setGrid(m_antes); }
    void redo() override { m_dibujo.setGrid(m_despues); }

private:
    Dibujo &m_dibujo;
    GlyphGrid m_antes;
    GlyphGrid m_despues;
};

} // namespace

HistorialDibujo::HistorialDibujo(Dibujo &dibujo, QObject *parent)
    : QUndoStack(parent), m_dibujo(dibujo)
{
    setUndoLimit(Limite);
}

bool HistorialDibujo::registrar(const GlyphGrid &antes)
{
    if (m_dibujo.grid() == antes)
        return false;
    push(new CambioDibujo(m_dibujo, antes));
    return true;
}

} // namespace glyph
