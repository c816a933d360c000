#include "shared/render/DibujoCartel.h"

#include "sign/core/Lenguaje.h"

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
    namespace b = sign::byte;
    switch (byte) {
    case b::LongPause:
        return {230, 40, 40};
    case b::ParagraphEnd:
        return {240, 240, 240};
    case b::WipeLeft:
        return {60, 200, 90};
    case b::ExitRight:
        return {255, 120, 200};
    case b::Vanish:
        return {150, 110, 255};
    case b::ExitDown:
        return {200, 150, 255};
    case b::Still:
        return {40, 140, 60};
    case b::Off:
        return {220, 0, 220};
    case b::MessageSeparator:
        return {0, 200, 200};
    case b::Blink:
        return {40, 90, 255};
    case b::ShortPause:
        return {250, 110, 60};
    default: // a byte the sign has no command for
        return {128, 128, 128};
    }
}

QSize tamanoDibujo(qsizetype celdas, const EstiloPuntos &estilo)
{
    return {int(2 * estilo.margen + celdas * estilo.paso),
            2 * estilo.margen + FilasCartel * estilo.paso};
}

void pintarCartel(QPainter &pintor, QByteArrayView datos, qsizetype desde, qsizetype hasta, int x0,
                  const EstiloPuntos &estilo)
{
    const int hueco = (estilo.paso - estilo.punto) / 2;
    const int y0 = estilo.margen;
    pintor.setPen(Qt::NoPen);
    for (qsizetype i = std::max<qsizetype>(desde, 0); i < std::min(hasta, datos.size()); ++i) {
        const int byte = quint8(datos.at(i));
        const int x = x0 + int(i - desde) * estilo.paso;
        if (!sign::byte::isColumn(byte)) {
            pintor.fillRect(x + hueco, y0, estilo.punto, FilasCartel * estilo.paso,
                            colorComando(byte));
            continue;
        }
        for (int fila = 0; fila < FilasCartel; ++fila) {
            const bool encendido = byte != sign::byte::BlankColumn && (byte >> fila) & 1;
            pintor.fillRect(x + hueco, y0 + fila * estilo.paso + hueco, estilo.punto, estilo.punto,
                            encendido ? colorPuntoEncendido() : colorPuntoApagado());
        }
    }
}

QImage dibujarCartel(QByteArrayView datos, const EstiloPuntos &estilo)
{
    QImage imagen(tamanoDibujo(datos.size(), estilo), QImage::Format_RGB32);
    imagen.fill(colorFondoCartel());
    QPainter pintor(&imagen);
    pintarCartel(pintor, datos, 0, datos.size(), estilo.margen, estilo);
    return imagen;
}

} // namespace shared
