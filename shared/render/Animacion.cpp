#include "shared/render/Animacion.h"

#include "shared/core/Archivos.h"
#include "sign/core/Lenguaje.h"

#include <QIODevice>

#include <gif_lib.h>

#include <algorithm>
#include <vector>

namespace shared
{

namespace
{

constexpr int CsMinimo = 2; // viewers show a shorter still for a tenth of a second

// The picture's colours: the sign's background and dots, and one slot left for the pixels a
// still keeps from the one before.
enum Indice : GifPixelType { Fondo, Apagado, Encendido, Igual, Colores };

/// One still as colour indices, row after row.
std::vector<GifPixelType> indices(const QByteArray &columnas, const EstiloPuntos &estilo)
{
    const QImage imagen = dibujarCartel(columnas, estilo);
    const QRgb encendido = colorPuntoEncendido().rgb();
    const QRgb apagado = colorPuntoApagado().rgb();
    std::vector<GifPixelType> pixeles(std::size_t(imagen.width()) * std::size_t(imagen.height()));
    std::size_t i = 0;
    for (int y = 0; y < imagen.height(); ++y) {
        const auto *fila = reinterpret_cast<const QRgb *>(imagen.constScanLine(y));
        for (int x = 0; x < imagen.width(); ++x) {
            const QRgb c = fila[x] | 0xFF000000u;
            pixeles[i++] = c == encendido ? Encendido : c == apagado ? Apagado : Fondo;
        }
    }
    return pixeles;
}

int escribirEn(GifFileType *gif, const GifByteType *datos, int largo)
{
    auto *salida = static_cast<QIODevice *>(gif->UserData);
    return int(salida->write(reinterpret_cast<const char *>(datos), largo));
}

/// Writes the picture into `salida`; false with giflib's error code in `codigo` when it fails.
bool escribirGif(QIODevice &salida, const QList<sign::Cuadro> &cuadros, const EstiloPuntos &estilo,
                 int &codigo)
{
    codigo = 0;
    GifFileType *gif = EGifOpen(&salida, escribirEn, &codigo);
    if (!gif)
        return false;
    bool ok = true;
    auto paso = [&](int resultado) {
        if (ok && resultado != GIF_OK) {
            ok = false;
            codigo = gif->Error;
        }
        return ok;
    };

    const QSize tamano = tamanoDibujo(cuadros.first().columnas.size(), estilo);
    const int ancho = tamano.width();
    const int alto = tamano.height();
    const GifColorType paleta[Colores] = {
        {GifByteType(colorFondoCartel().red()), GifByteType(colorFondoCartel().green()),
         GifByteType(colorFondoCartel().blue())},
        {GifByteType(colorPuntoApagado().red()), GifByteType(colorPuntoApagado().green()),
         GifByteType(colorPuntoApagado().blue())},
        {GifByteType(colorPuntoEncendido().red()), GifByteType(colorPuntoEncendido().green()),
         GifByteType(colorPuntoEncendido().blue())},
        {0, 0, 0},
    };
    ColorMapObject *mapa = GifMakeMapObject(Colores, paleta);
    EGifSetGifVersion(gif, true);
    paso(EGifPutScreenDesc(gif, ancho, alto, 2, Fondo, mapa));

    // Played again and again.
    static const GifByteType netscape[] = "NETSCAPE2.0";
    static const GifByteType siempre[] = {1, 0, 0};
    paso(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE)) &&
        paso(EGifPutExtensionBlock(gif, 11, netscape)) &&
        paso(EGifPutExtensionBlock(gif, 3, siempre)) && paso(EGifPutExtensionTrailer(gif));

    std::vector<GifPixelType> anterior;
    std::vector<GifPixelType> fila;
    for (qsizetype k = 0; ok && k < cuadros.size(); ++k) {
        const std::vector<GifPixelType> actual = indices(cuadros[k].columnas, estilo);
        // Only the box of the pixels that changed is written, and inside it a pixel that did
        // not change is left to show through: a still that moved one column costs little.
        int x0 = 0, y0 = 0, x1 = ancho, y1 = alto;
        if (!anterior.empty()) {
            x0 = ancho, y0 = alto, x1 = 0, y1 = 0;
            for (int y = 0; y < alto; ++y)
                for (int x = 0; x < ancho; ++x)
                    if (actual[std::size_t(y * ancho + x)] !=
                        anterior[std::size_t(y * ancho + x)]) {
                        x0 = std::min(x0, x), x1 = std::max(x1, x + 1);
                        y0 = std::min(y0, y), y1 = std::max(y1, y + 1);
                    }
            if (x0 >= x1) // the same still: one pixel, shown through
                x0 = 0, y0 = 0, x1 = 1, y1 = 1;
        }
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_DO_NOT;
        control.DelayTime = cuadros[k].ms / 10;
        control.TransparentColor = anterior.empty() ? NO_TRANSPARENT_COLOR : Igual;
        GifByteType extension[4];
        const auto largo = EGifGCBToExtension(&control, extension);
        if (!paso(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(largo), extension)) ||
            !paso(EGifPutImageDesc(gif, x0, y0, x1 - x0, y1 - y0, false, nullptr)))
            break;
        fila.resize(std::size_t(x1 - x0));
        for (int y = y0; ok && y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const auto i = std::size_t(y * ancho + x);
                fila[std::size_t(x - x0)] =
                    !anterior.empty() && actual[i] == anterior[i] ? GifPixelType(Igual) : actual[i];
            }
            paso(EGifPutLine(gif, fila.data(), x1 - x0));
        }
        anterior = actual;
    }
    GifFreeMapObject(mapa);
    int alCerrar = 0;
    if (EGifCloseFile(gif, &alCerrar) != GIF_OK && ok) {
        ok = false;
        codigo = alCerrar;
    }
    return ok;
}

} // namespace

QList<sign::Cuadro> cuadrosDeAnimacion(const QList<sign::Cuadro> &cuadros)
{
    QList<sign::Cuadro> salida;
    qint64 fin = 0;       // ms: when the player ends the still looked at
    qint64 mostrados = 0; // cs: the time the stills taken so far fill
    for (const sign::Cuadro &cuadro : cuadros) {
        fin += cuadro.ms;
        const qint64 hasta = (fin + 5) / 10;
        if (hasta - mostrados < CsMinimo)
            continue; // too short on its own: the next still takes its time
        const int ms = int(hasta - mostrados) * 10;
        mostrados = hasta;
        if (!salida.isEmpty() && salida.last().columnas == cuadro.columnas)
            salida.last().ms += ms;
        else
            salida.append({cuadro.columnas, ms});
    }
    // What is left at the end is too short for a still of its own.
    const qint64 resto = (fin + 5) / 10 - mostrados;
    if (resto > 0 && !salida.isEmpty())
        salida.last().ms += int(resto) * 10;
    if (salida.isEmpty()) // nothing long enough: the last still, for the whole pass
        salida.append({cuadros.isEmpty() ? QByteArray() : cuadros.last().columnas,
                       std::max(int((fin + 5) / 10), CsMinimo) * 10});
    return salida;
}

bool guardarAnimacion(const QString &archivo, const QList<sign::Cuadro> &cuadros, QString *error,
                      const EstiloPuntos &estilo)
{
    QList<sign::Cuadro> mostrados = cuadrosDeAnimacion(cuadros);
    const qsizetype ancho =
        cuadros.isEmpty() ? sign::AnchoPantalla : cuadros.first().columnas.size();
    for (sign::Cuadro &cuadro : mostrados) // an empty pass: a dark display
        cuadro.columnas.resize(ancho, char(sign::byte::BlankColumn));

    int codigo = 0;
    const bool ok = guardarArchivo(
        archivo, [&](QIODevice &salida) { return escribirGif(salida, mostrados, estilo, codigo); },
        error);
    // A write the disk refused is told by guardarArchivo; the encoder's own failure only by it.
    if (!ok && error && codigo != 0 && codigo != E_GIF_ERR_WRITE_FAILED &&
        codigo != E_GIF_ERR_DISK_IS_FULL && codigo != E_GIF_ERR_CLOSE_FAILED &&
        codigo != E_GIF_ERR_NOT_WRITEABLE)
        *error = codigo == E_GIF_ERR_NOT_ENOUGH_MEM
                     ? QStringLiteral("no hay memoria suficiente para componer la animación")
                     : QStringLiteral("no se pudo componer la animación (error %1 de giflib)")
                           .arg(codigo);
    return ok;
}

} // namespace shared
