/*
 * Paints sign data as a dot grid. Each value is one column: either a display column whose low bits
 * light its rows, or a command byte shown as a solid coloured bar. tamanoDibujo gives the pixel
 * size for a cell count and style, and pintarCartel draws a slice of the data into any painter.
 * dibujarCartel combines both into a standalone image.
 */
#include "shared/forms/DibujoCartel.h"

#include <QPainter>

namespace shared
{

QColor colorPuntoEncendido()
{
    return {255, 176, 0};
}

QColor colorPuntoApagado()
{
    return {66, 46, 20};
}

QColor colorFondoCartel()
{
    return {18, 18, 18};
}

QColor colorComando(int byte)
{
    // One hue per command, chosen to stand apart from the amber dots and from each other.
    switch (byte) {
    case 200: // long pause
        return {230, 40, 40};
    case 201: // paragraph end
        return {240, 240, 240};
    case 202: // wipe
        return {60, 200, 90};
    case 203: // leaves to the right
        return {255, 120, 200};
    case 204: // fades
        return {150, 110, 255};
    case 205: // leaves downwards
        return {200, 150, 255};
    case 206: // stands still
        return {40, 140, 60};
    case 207: // off
        return {220, 0, 220};
    case 209: // message separator
        return {0, 200, 200};
    case 211: // blink
        return {40, 90, 255};
    case 212: // short pause
        return {250, 110, 60};
    default: // a byte the sign has no command for
        return {128, 128, 128};
    }
}

QSize tamanoDibujo(qsizetype celdas, const EstiloPuntos &estilo)
{
    // Two margins plus one pitch per cell: margen 3, paso 5 and 20 cells give 106 pixels wide.
    return {int(2 * estilo.margen + celdas * estilo.paso),
            2 * estilo.margen + FilasCartel * estilo.paso};
}

void pintarCartel(QPainter &pintor, const QList<int> &datos, qsizetype desde, qsizetype hasta,
                  int x0, const EstiloPuntos &estilo)
{
    // The gap centres a dot in its pitch: paso 5 and punto 3 give 1 on each side.
    const int hueco = (estilo.paso - estilo.punto) / 2;
    const int y0 = estilo.margen;
    pintor.setPen(Qt::NoPen);
    for (qsizetype i = std::max<qsizetype>(desde, 0); i < std::min(hasta, datos.size()); ++i) {
        const int byte = datos.at(i);
        // Positions are relative to desde, so the first cell drawn sits at x0; the loop clamps the
        // slice to the data.
        const int x = x0 + int(i - desde) * estilo.paso;
        if (!esColumnaCartel(byte)) {
            pintor.fillRect(x + hueco, y0, estilo.punto, FilasCartel * estilo.paso,
                            colorComando(byte));
            continue;
        }
        for (int fila = 0; fila < FilasCartel; ++fila) {
            // ColumnaOscura shows every row unlit whatever its bits are; otherwise bit fila lights
            // row fila.
            const bool encendido = byte != ColumnaOscura && (byte >> fila) & 1;
            pintor.fillRect(x + hueco, y0 + fila * estilo.paso + hueco, estilo.punto, estilo.punto,
                            encendido ? colorPuntoEncendido() : colorPuntoApagado());
        }
    }
}

QImage dibujarCartel(const QList<int> &datos, const EstiloPuntos &estilo)
{
    QImage imagen(tamanoDibujo(datos.size(), estilo), QImage::Format_RGB32);
    imagen.fill(colorFondoCartel());
    QPainter pintor(&imagen);
    pintarCartel(pintor, datos, 0, datos.size(), estilo.margen, estilo);
    return imagen;
}

} // namespace shared
