#include "shared/render/DibujoPantalla.h"

#include <QPainter>

#include <algorithm>

namespace shared
{

namespace
{

// A display that keeps its dots never draws them closer than kPasoMinimo pixels; one that
// takes the room it is given goes down to kPasoMenor, so that a wide sign fits a small screen.
constexpr int kPasoMinimo = 4;
constexpr int kPasoMenor = 2;

EstiloPuntos conPaso(int paso)
{
    return {paso, paso * 4 / 5, paso - 2};
}

} // namespace

EstiloPuntos estiloPantalla(int ancho)
{
    return conPaso(std::clamp(1200 / std::max(ancho, 1), kPasoMinimo, 10));
}

EstiloPuntos estiloPantallaMinimo()
{
    return conPaso(kPasoMenor);
}

EstiloPuntos estiloQueCabe(int ancho, QSize lugar)
{
    // The drawing is (ancho + 2) steps wide and 9 high, less 4 (a margin is a step less 2).
    const int paso = std::min((lugar.width() + 4) / (std::max(ancho, 1) + 2),
                              (lugar.height() + 4) / (FilasCartel + 2));
    return conPaso(std::max(paso, kPasoMenor));
}

void pintarPantalla(QPainter &pintor, QByteArrayView columnas, const EstiloPuntos &estilo)
{
    pintor.fillRect(QRect(QPoint(0, 0), tamanoDibujo(columnas.size(), estilo)), colorFondoCartel());
    pintarCartel(pintor, columnas, 0, columnas.size(), estilo.margen, estilo);
}

} // namespace shared
