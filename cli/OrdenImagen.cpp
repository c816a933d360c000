// imagen: a message's picture of dots, or its animation.

#include "cli/LineaDeOrden.h"
#include "cli/Ordenes.h"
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

namespace cli
{

namespace
{

// The displays an animation is drawn for, in columns.
constexpr int AnchoMinimo = 10;
constexpr int AnchoMaximo = 320;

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
    const bool animacion = ruta.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive);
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
    // The bytes the total recording sends: their dots, or the virtual sign playing them.
    const QByteArray datos = message::planTotal(*revisado.mensaje, carpeta.tipografias()).bytes;
    const QString absoluta = QFileInfo(ruta).absoluteFilePath();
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
        return Bien;
    }
    // The picture Pasacor saves.
    if (!shared::guardarImagen(absoluta, datos, &motivo)) {
        error(QStringLiteral("No se pudo guardar la imagen \"%1\"")
                  .arg(QDir::toNativeSeparators(ruta)) +
              shared::conMotivo(motivo));
        return Invalido;
    }
    return Bien;
}

} // namespace cli
