// imagen: a message's picture of dots, or its animation.

#include "cli/Entorno.h"
#include "cli/LineaDeOrden.h"
#include "cli/Ordenes.h"
#include "cli/Pantalla.h"
#include "cli/Pedido.h"
#include "cli/Tanda.h"
#include "message/core/Grabaciones.h"
#include "message/core/Planes.h"
#include "shared/core/Archivos.h"
#include "shared/render/Animacion.h"
#include "shared/render/DibujoCartel.h"
#include "sign/core/Lenguaje.h"
#include "sign/core/Reproduccion.h"

#include <QDir>
#include <QFileInfo>
#include <QImageWriter>

namespace cli
{

namespace
{

// The displays an animation is drawn for, in columns.
constexpr int AnchoMinimo = 10;
constexpr int AnchoMaximo = 320;

// What a file's name asks to be written: a still picture in one of Qt's image formats, or the
// animation.
struct Formato {
    const char *extension;
    const char *escritor; ///< Qt's name of the image format; null for the animation (GIF)
    const char *nombre;   ///< as the line that tells what was written names it
};

constexpr Formato Formatos[] = {{"png", "png", "PNG"},
                                {"jpg", "jpeg", "JPEG"},
                                {"jpeg", "jpeg", "JPEG"},
                                {"gif", nullptr, "GIF"}};

const Formato *formatoDe(const QString &ruta)
{
    const QString extension = QFileInfo(ruta).suffix();
    for (const Formato &f : Formatos) {
        if (extension.compare(QLatin1String(f.extension), Qt::CaseInsensitive) == 0)
            return &f;
    }
    return nullptr;
}

QString extensiones()
{
    return QStringLiteral(".png, .jpg, .jpeg o .gif (animación)");
}

QString pixeles(QSize tamano)
{
    return QStringLiteral("%1×%2 píxeles").arg(tamano.width()).arg(tamano.height());
}

} // namespace

int ordenImagen(const QStringList &argumentos)
{
    LineaDeOrden linea(
        QStringLiteral("imagen"),
        {QCommandLineOption(QStringLiteral("ancho"), QString(), QStringLiteral("N"))});
    if (const auto fin = linea.leer(argumentos))
        return *fin;
    const auto pos = linea.posicionales(
        2, QStringLiteral("se necesitan el archivo de mensaje y el de la imagen."));
    if (!pos)
        return Invalido;
    const QString ruta = pos->at(1);
    const Formato *formato = formatoDe(ruta);
    if (!formato) {
        const QString extension = QFileInfo(ruta).suffix();
        const QString dada = extension.isEmpty() ? QString() : QStringLiteral(", no .") + extension;
        return linea.errorDeUso(QStringLiteral("\"%1\": la imagen lleva la extensión %2%3.")
                                    .arg(ruta, extensiones(), dada));
    }
    const bool animacion = !formato->escritor;
    if (linea.tiene(QStringLiteral("ancho")) && !animacion)
        return linea.errorDeUso(QStringLiteral("--ancho es para una animación (SALIDA.gif)."));
    const auto ancho =
        linea.numero(QStringLiteral("ancho"), AnchoMinimo, AnchoMaximo, sign::AnchoPantalla);
    if (!ancho)
        return Invalido;
    const Carpeta carpeta = linea.carpeta();
    const MensajeRevisado revisado = revisarMensaje(carpeta, pos->first());
    if (revisado.mensaje && revisado.mensaje->paragraphs.isEmpty()) {
        error(revisado.nombre + QStringLiteral(": El mensaje no tiene párrafos guardados."));
        return Invalido;
    }
    if (!revisado.mensaje) {
        for (const QString &e : revisado.errores)
            error(e);
        return Invalido;
    }
    // The bytes the total recording sends, as far as the sign holds them: their dots, or the
    // virtual sign playing them. What was left out is said after what was written.
    const message::DatosQueCaben caben =
        message::datosQueCaben(*revisado.mensaje, carpeta.tipografias());
    const QByteArray &datos = caben.bytes;
    const QString recorte =
        caben.recorte.hubo() ? message::textoRecorte(caben.recorte) + QLatin1Char('\n') : QString();
    const QString absoluta = shared::rutaAbsoluta(ruta);
    QString motivo;
    if (animacion) {
        const QList<sign::Cuadro> cuadros = sign::reproducir(datos, *ancho);
        if (sign::apagada(cuadros)) {
            error(revisado.nombre + QStringLiteral(": ") + message::nadaQueMostrar() +
                  QStringLiteral(" La animación no se guardó."));
            return Invalido;
        }
        if (!shared::guardarAnimacion(absoluta, cuadros, &motivo)) {
            error(QStringLiteral("No se pudo guardar la animación \"%1\"")
                      .arg(QDir::toNativeSeparators(ruta)) +
                  shared::conMotivo(motivo));
            return Invalido;
        }
        const qsizetype fotogramas = shared::cuadrosDeAnimacion(cuadros).size();
        escribir(entorno().salida,
                 QStringLiteral("Se guardó \"%1\": animación GIF de %2, %3.\n")
                         .arg(QDir::toNativeSeparators(ruta),
                              pixeles(shared::tamanoDibujo(cuadros.first().columnas.size())),
                              fotogramas == 1 ? QStringLiteral("1 cuadro")
                                              : QStringLiteral("%1 cuadros").arg(fotogramas)) +
                     recorte);
        return Bien;
    }
    // The picture Pasacor saves, in the format the name asks for when Qt can write it here.
    if (!QImageWriter::supportedImageFormats().contains(formato->escritor)) {
        error(QStringLiteral("No se pudo guardar la imagen \"%1\": este equipo no tiene el "
                             "complemento de Qt que escribe %2.")
                  .arg(QDir::toNativeSeparators(ruta), QLatin1String(formato->nombre)));
        return Invalido;
    }
    if (!shared::guardarImagen(absoluta, datos, &motivo, formato->escritor)) {
        error(QStringLiteral("No se pudo guardar la imagen \"%1\"")
                  .arg(QDir::toNativeSeparators(ruta)) +
              shared::conMotivo(motivo));
        return Invalido;
    }
    escribir(entorno().salida,
             QStringLiteral("Se guardó \"%1\": imagen %2 de %3.\n")
                     .arg(QDir::toNativeSeparators(ruta), QLatin1String(formato->nombre),
                          pixeles(shared::tamanoDibujo(datos.size()))) +
                 recorte);
    return Bien;
}

} // namespace cli
