#include "shared/render/DibujoPantalla.h"

#include <QPainter>

#include <algorithm>

namespace shared
{

EstiloPuntos estiloPantalla(int ancho)
{
    return estiloConPaso(std::clamp(1200 / std::max(ancho, 1), 4, 10));
}

EstiloPuntos estiloConPaso(int paso)
{
    paso = std::max(paso, 2);
    return {paso, paso * 4 / 5, paso - 2};
}

EstiloPuntos estiloQueCabe(int ancho, QSize tamano)
{
    const auto cabe = [&](int paso) {
        const QSize dibujo = tamanoDibujo(ancho, estiloConPaso(paso));
        return dibujo.width() <= tamano.width() && dibujo.height() <= tamano.height();
    };
    int paso = 2;
    while (cabe(paso + 1))
        ++paso;
    return estiloConPaso(paso);
}

void pintarPantalla(QPainter &pintor, QByteArrayView columnas, const EstiloPuntos &estilo)
{
    pintor.fillRect(QRect(QPoint(0, 0), tamanoDibujo(columnas.size(), estilo)), colorFondoCartel());
    pintarCartel(pintor, columnas, 0, columnas.size(), estilo.margen, estilo);
}

} // namespace shared
