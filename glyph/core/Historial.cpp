/*
 * registrar pushes onto m_hechos and empties m_deshechos. deshacer moves the latest step across
 * and returns its antes, and rehacer moves it back and returns its despues. The two stacks
 * together never exceed m_limite.
 */
#include "glyph/core/Historial.h"

#include <algorithm>

namespace glyph
{

// A limit of 0 or less keeps one step.
Historial::Historial(int limite) : m_limite(std::max(1, limite)) {}

bool Historial::registrar(const GlyphGrid &antes, const GlyphGrid &despues)
{
    if (antes == despues)
        return false;
    m_deshechos.clear();
    m_hechos.push_back({antes, despues});
    // The deque lets the oldest step drop from the front.
    while (int(m_hechos.size()) > m_limite)
        m_hechos.pop_front();
    return true;
}

std::optional<GlyphGrid> Historial::deshacer()
{
    if (m_hechos.empty())
        return std::nullopt;
    Paso paso = m_hechos.back();
    m_hechos.pop_back();
    m_deshechos.push_back(paso);
    return paso.antes;
}

std::optional<GlyphGrid> Historial::rehacer()
{
    if (m_deshechos.empty())
        return std::nullopt;
    Paso paso = m_deshechos.back();
    m_deshechos.pop_back();
    m_hechos.push_back(paso);
    return paso.despues;
}

} // namespace glyph
