#include "shared/render/DibujoPantalla.h"

#include <QPainter>

#include <algorithm>

namespace shared
{

EstiloPuntos estiloPantalla(int ancho)
{
    const int paso = std::clamp(1200 / std::max(ancho, 1), 4, 10);
    return {paso, paso * 4 / 5, paso - 2};
}

void pintarPantalla(QPainter &pintor, QByteArrayView columnas, const EstiloPuntos &estilo)
{
    pintor.fillRect(QRect(QPoint(0, 0), tamanoDibujo(columnas.size(), estilo)), colorFondoCartel());
    pintarCartel(pintor, columnas, 0, columnas.size(), estilo.margen, estilo);
}

} // namespace shared
