#include "sign/core/Plan.h"

#include "sign/core/Lenguaje.h"

#include <algorithm>
#include <cstring>

namespace sign
{

qsizetype Plan::unidadDeCelda(qsizetype celda) const
{
    if (celda < 0 || celda >= bytes.size())
        return -1;
    // The units cover the bytes in order, without gaps.
    const auto it = std::upper_bound(unidades.cbegin(), unidades.cend(), celda,
                                     [](qsizetype c, const Unidad &u) { return c < u.desde; });
    return it == unidades.cbegin() ? -1 : (it - unidades.cbegin()) - 1;
}

qsizetype Plan::unidadTrasPosicion(qsizetype posicion) const
{
    const auto it = std::upper_bound(unidades.cbegin(), unidades.cend(), posicion,
                                     [](qsizetype p, const Unidad &u) { return p < u.fin; });
    return it - unidades.cbegin();
}

void Plan::abrirTramo(const QString &encabezado, const QString &logrado)
{
    const qint32 n = qint32(unidades.size());
    tramos.append({encabezado, logrado, n, n});
}

Unidad &Plan::agregar(ClaseUnidad clase, char16_t caracter, QByteArrayView propios, int separacion)
{
    if (tramos.isEmpty())
        abrirTramo({});
    const qsizetype desde = bytes.size();
    const qsizetype blancas = std::max(separacion, 0);
    bytes.resize(desde + propios.size() + blancas);
    char *destino = bytes.data() + desde;
    if (!propios.isEmpty())
        std::memcpy(destino, propios.data(), std::size_t(propios.size()));
    if (blancas > 0)
        std::memset(destino + propios.size(), byte::BlankColumn, std::size_t(blancas));
    Unidad &unidad = unidades.emplaceBack();
    unidad.clase = clase;
    unidad.caracter = caracter;
    unidad.desde = qint32(desde);
    unidad.columnas = qint16(propios.size());
    unidad.separacion = qint16(blancas);
    tramos.last().ultima = qint32(unidades.size());
    return unidad;
}

QByteArray columnasGlifo(std::span<const qint16> columnas)
{
    qsizetype ancho = qsizetype(columnas.size());
    while (ancho > 0 && columnas[std::size_t(ancho - 1)] == 0)
        --ancho;
    QByteArray enviadas(ancho, char(byte::BlankColumn));
    for (qsizetype c = 0; c < ancho; ++c) {
        const int filas = columnas[std::size_t(c)] & byte::RowBits;
        if (filas != 0)
            enviadas[c] = char(filas);
    }
    return enviadas;
}

} // namespace sign
