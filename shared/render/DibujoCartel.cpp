#include "shared/render/DibujoCartel.h"

#include "shared/core/Archivos.h"
#include "sign/core/Lenguaje.h"

#include <QFileDevice>
#include <QImageWriter>

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>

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

quint8 puntosDeColumna(quint8 byte)
{
    return byte == sign::byte::BlankColumn ? 0 : quint8(byte & ((1 << FilasCartel) - 1));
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

namespace
{

// Fills the rectangle from (x, y), `ancho` by `alto` pixels, of a 32-bit picture.
void rellenar(QImage &imagen, int x, int y, int ancho, int alto, QRgb color)
{
    for (int fila = y; fila < y + alto; ++fila) {
        auto *linea = reinterpret_cast<QRgb *>(imagen.scanLine(fila)) + x;
        std::fill(linea, linea + ancho, color);
    }
}

} // namespace

// The dots are set pixel by pixel into a strip of their own, transparent between them, which
// is laid on the painter at once: a painter takes far longer over thousands of small
// rectangles than over one picture, and the preview is painted again at every keystroke. On a
// painter that scales (a screen at a higher pixel ratio) the strip is made at that ratio, so
// that each dot keeps its edges.
void pintarCartel(QPainter &pintor, QByteArrayView datos, qsizetype desde, qsizetype hasta, int x0,
                  const EstiloPuntos &estilo)
{
    const qsizetype primera = std::max<qsizetype>(desde, 0);
    const qsizetype ultima = std::min(hasta, datos.size());
    if (ultima <= primera)
        return;
    const qreal escala = pintor.device() ? pintor.device()->devicePixelRatioF() : 1.0;
    const auto px = [escala](int logico) { return qRound(logico * escala); };
    const int hueco = (estilo.paso - estilo.punto) / 2;
    const int alto = FilasCartel * estilo.paso;
    QImage tira(px(int(ultima - primera) * estilo.paso), px(alto),
                QImage::Format_ARGB32_Premultiplied);
    tira.fill(Qt::transparent);
    const auto punto = [&](int x, int y, int ancho, int altoPunto, QRgb color) {
        rellenar(tira, px(x), px(y), px(x + ancho) - px(x), px(y + altoPunto) - px(y), color);
    };
    const QRgb encendido = colorPuntoEncendido().rgb();
    const QRgb apagado = colorPuntoApagado().rgb();
    for (qsizetype i = primera; i < ultima; ++i) {
        const int byte = quint8(datos.at(i));
        const int x = int(i - primera) * estilo.paso + hueco;
        if (!sign::byte::isColumn(byte)) {
            punto(x, 0, estilo.punto, alto, colorComando(byte).rgb());
            continue;
        }
        for (int fila = 0; fila < FilasCartel; ++fila) {
            const bool luce = (puntosDeColumna(quint8(byte)) >> fila) & 1;
            punto(x, fila * estilo.paso + hueco, estilo.punto, estilo.punto,
                  luce ? encendido : apagado);
        }
    }
    tira.setDevicePixelRatio(escala);
    pintor.drawImage(QPoint(x0 + int(primera - desde) * estilo.paso, estilo.margen), tira);
}

QImage dibujarCartel(QByteArrayView datos, const EstiloPuntos &estilo)
{
    QImage imagen(tamanoDibujo(datos.size(), estilo), QImage::Format_RGB32);
    imagen.fill(colorFondoCartel());
    QPainter pintor(&imagen);
    pintarCartel(pintor, datos, 0, datos.size(), estilo.margen, estilo);
    return imagen;
}

bool guardarImagen(const QString &archivo, QByteArrayView datos, QString *motivo,
                   const char *formato)
{
    QString delCodificador;
    const bool ok = guardarArchivo(
        archivo,
        [&](QIODevice &salida) {
            QImageWriter escritor(&salida, formato);
            if (escritor.write(dibujarCartel(datos)))
                return true;
            // A write the disk refused is told by guardarArchivo, in Spanish; the encoder's own
            // failure only by the encoder.
            const auto *destino = qobject_cast<const QFileDevice *>(&salida);
            if (!destino || destino->error() == QFileDevice::NoError)
                delCodificador = escritor.errorString();
            return false;
        },
        motivo);
    if (!ok && motivo && !delCodificador.isEmpty())
        *motivo = delCodificador;
    return ok;
}

} // namespace shared
