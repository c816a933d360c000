/*
 * Builds a Plan: a flat run of data bytes, units that each own a slice of it (their own columns,
 * then blank separation columns), and spans that group units by index. Units are appended through
 * a Lote, which grows both lists ahead of need and, when it is destroyed, cuts them back to what
 * was used and extends the last span to cover the new units. columnasGlifo turns a glyph's columns
 * into the bytes a unit sends.
 */
#include "sign/core/Plan.h"

#include "sign/core/Lenguaje.h"

#include <algorithm>

namespace sign
{

qsizetype Plan::unidadDeCelda(qsizetype celda) const
{
    // upper_bound finds the first unit starting after celda, and the unit before it holds the
    // cell: with starts 0, 3, 5, celda 4 stops at index 2 and answers 1.
    if (celda < 0 || celda >= bytes.size())
        return -1;
    // The units cover the bytes in order, without gaps.
    const auto it = std::upper_bound(unidades.cbegin(), unidades.cend(), celda,
                                     [](qsizetype c, const Unidad &u) { return c < u.desde; });
    return it == unidades.cbegin() ? -1 : (it - unidades.cbegin()) - 1;
}

qsizetype Plan::unidadTrasPosicion(qsizetype posicion) const
{
    // Index of the first unit whose end is past posicion, or the unit count when none is.
    const auto it = std::upper_bound(unidades.cbegin(), unidades.cend(), posicion,
                                     [](qsizetype p, const Unidad &u) { return p < u.fin; });
    return it - unidades.cbegin();
}

void Plan::abrirTramo(const QString &encabezado, const QString &logrado, const QString &parte)
{
    // Both ends start at the current unit count, so a span stays empty until a Lote's destructor
    // sets its end.
    const qint32 n = qint32(unidades.size());
    tramos.append({encabezado, logrado, parte, n, n});
}

Unidad &Plan::agregar(ClaseUnidad clase, char16_t caracter, QByteArrayView propios, int separacion)
{
    return Lote(*this, 1, propios.size() + std::max(separacion, 0))
        .agregar(clase, caracter, propios, separacion);
}

Plan::Lote::Lote(Plan &plan, qsizetype unidades, qsizetype bytes)
    : m_plan(plan), m_primera(plan.unidades.size()), m_unidades(m_primera),
      m_bytes(plan.bytes.size())
{
    // At least one unit slot is reserved; m_unidades and m_bytes count what is really used, and
    // the destructor trims the unused tail.
    m_plan.unidades.resize(m_unidades + std::max<qsizetype>(unidades, 1));
    m_plan.bytes.resize(m_bytes + std::max<qsizetype>(bytes, 0));
}

Plan::Lote::~Lote()
{
    m_plan.unidades.resize(m_unidades);
    m_plan.bytes.resize(m_bytes);
    if (m_unidades > m_primera)
        m_plan.tramos.last().ultima = qint32(m_unidades);
}

Unidad &Plan::Lote::agregar(ClaseUnidad clase, char16_t caracter, QByteArrayView propios,
                            int separacion)
{
    // Opens an unnamed span first, so the destructor always has a last span to extend.
    if (m_plan.tramos.isEmpty())
        m_plan.abrirTramo({});
    // A negative separation adds no blank columns.
    const qsizetype blancas = std::max(separacion, 0);
    const qsizetype cuantos = propios.size() + blancas;
    // When out of room, the lists grow about twofold, so many appends cost few resizes.
    if (m_unidades == m_plan.unidades.size())
        m_plan.unidades.resize(2 * m_unidades + 16);
    if (m_bytes + cuantos > m_plan.bytes.size())
        m_plan.bytes.resize(std::max(2 * m_plan.bytes.size(), m_bytes + cuantos) + 64);
    // A unit has a few bytes: copied one by one.
    char *destino = m_plan.bytes.data() + m_bytes;
    for (qsizetype k = 0; k < propios.size(); ++k)
        destino[k] = propios[k];
    for (qsizetype k = propios.size(); k < cuantos; ++k)
        destino[k] = char(byte::BlankColumn);
    Unidad &unidad = m_plan.unidades[m_unidades++];
    unidad = Unidad{};
    unidad.clase = clase;
    unidad.caracter = caracter;
    unidad.desde = qint32(m_bytes);
    unidad.columnas = qint16(propios.size());
    unidad.separacion = qint16(blancas);
    m_bytes += cuantos;
    return unidad;
}

QByteArray columnasGlifo(std::span<const qint16> columnas)
{
    qsizetype ancho = qsizetype(columnas.size());
    // Trailing empty columns are dropped; a column with only bit 7 set is not zero, so it stays
    // and goes out blank.
    while (ancho > 0 && columnas[std::size_t(ancho - 1)] == 0)
        --ancho;
    // Columns with no row bit become BlankColumn because a 0 byte means UnknownEffect: {5, 0,
    // 0x83, 0, 0} trims to three and sends 0x05, 0x80, 0x03.
    QByteArray enviadas(ancho, char(byte::BlankColumn));
    for (qsizetype c = 0; c < ancho; ++c) {
        const int filas = columnas[std::size_t(c)] & byte::RowBits;
        if (filas != 0)
            enviadas[c] = char(filas);
    }
    return enviadas;
}

} // namespace sign
