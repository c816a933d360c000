// A message file drawn as the command line and Pasacor draw it: opened as the composer opens it,
// cut at the sign's capacity, drawn as a picture and played as an animation on a narrow display,
// both written to scratch files (the animation from its first stills). Whatever the file, what is
// drawn is the first bytes the total recording sends, never more column units than the sign holds;
// what was left out adds up to the true count; the picture and the animation are written and have
// the sizes they should.
#include "fuzz/Comprobar.h"

#include "message/core/Edicion.h"
#include "message/core/Planes.h"
#include "message/core/mdlArchivos.h"
#include "shared/core/FontRecord.h"
#include "shared/render/Animacion.h"
#include "shared/render/DibujoCartel.h"
#include "sign/core/Reproduccion.h"

#include <QDir>
#include <QImage>

#include <algorithm>
#include <cstdlib>

namespace
{

/// The fonts the seed messages name, made once in the target's folder: a glyph for every
/// character from "!" to "ÿ", its width and dots taken from its code, so that any text lights
/// the sign.
QString carpetaDeFuentes()
{
    static const QString carpeta = [] {
        const QString ruta = fuzz::carpeta().filePath(QStringLiteral("tipografias"));
        if (!QDir().mkpath(ruta))
            fuzz::fallo("no se pudo crear la carpeta de fuentes", __FILE__, __LINE__);
        QByteArray fuente;
        for (int c = 0x21; c <= 0xFF; ++c) {
            shared::FontRecord registro{QString(QChar(c)), {}};
            for (int k = 0; k <= c % 7; ++k)
                registro.columns[std::size_t(k)] = qint16((c * (k + 3)) & 0x7F);
            if (const auto bytes = shared::codificarRegistro(registro))
                fuente += *bytes;
        }
        for (const char *nombre : {"estandar.ffg", "ancha.ffg", "letras.ffg"})
            fuzz::escribir(QStringLiteral("tipografias/") + QLatin1String(nombre), fuente);
        return ruta;
    }();
    return carpeta;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString fuentes = carpetaDeFuentes();
    const QByteArray bytes = fuzz::bytes(data, size);
    const auto lectura = message::mdlArchivos::leerMensaje(bytes);
    if (lectura.estado != message::mdlArchivos::Lectura::Leido)
        return 0;
    const message::Mensaje mensaje =
        message::abrirMensaje(lectura.mensaje, fuentes, message::EstadoEdicion{}).mensaje;

    const message::DatosQueCaben datos = message::datosQueCaben(mensaje, fuentes);
    const message::Recorte &recorte = datos.recorte;
    // An effect sends at most two bytes for each of its column units.
    COMPROBAR(recorte.mostradas <= message::SignCapacity && recorte.columnas >= 0);
    COMPROBAR(datos.bytes.size() <= 2 * recorte.mostradas);
    COMPROBAR(message::textoRecorte(recorte).isEmpty() == !recorte.hubo());
    COMPROBAR(!recorte.hubo() || (recorte.desde >= 1 && recorte.desde <= recorte.hasta &&
                                  recorte.hasta <= mensaje.paragraphs.size()));
    // What is shown and what is left out are the whole message, counted without a ceiling.
    message::mdlArchivos::FuentesDelMensaje medidas(fuentes);
    const QList<message::ParagraphRecord> verdaderos =
        message::mdlArchivos::cuentasVerdaderas(mensaje.paragraphs, medidas, mensaje.spaceColumns);
    COMPROBAR(recorte.mostradas + recorte.columnas ==
              message::unidadesOcupadas(verdaderos, mensaje.joined));
    // The first bytes the total recording sends, all of them when nothing was left out.
    const QByteArray todos = message::planTotal(mensaje, fuentes).bytes;
    COMPROBAR(todos.startsWith(datos.bytes));
    COMPROBAR(recorte.hubo() == (todos.size() > datos.bytes.size()));

    const QString imagen = fuzz::carpeta().filePath(QStringLiteral("mensaje.png"));
    QString motivo;
    COMPROBAR(shared::guardarImagen(imagen, datos.bytes, &motivo));
    COMPROBAR(QImage(imagen).size() == shared::tamanoDibujo(datos.bytes.size()));

    // A narrow display, its width from the last byte, keeps each run short.
    const int ancho = 10 + (size > 0 ? data[size - 1] % 23 : 0);
    const QList<sign::Cuadro> cuadros = sign::reproducir(datos.bytes, ancho);
    for (const sign::Cuadro &c : cuadros)
        COMPROBAR(c.columnas.size() == ancho && c.ms >= 0);
    if (sign::apagada(cuadros))
        return 0;
    // The stills the animation keeps last whole hundredths, at least two, and end with the pass.
    qint64 total = 0;
    for (const sign::Cuadro &c : shared::cuadrosDeAnimacion(cuadros)) {
        COMPROBAR(c.columnas.size() == ancho && c.ms >= 20 && c.ms % 10 == 0);
        total += c.ms;
    }
    COMPROBAR(std::abs(total - sign::duracion(cuadros)) <= 5);
    // Written from the pass's first stills only: the writer's cost is the same for every still,
    // and a sign's worth of them takes seconds with the sanitizers.
    const QString animacion = fuzz::carpeta().filePath(QStringLiteral("mensaje.gif"));
    COMPROBAR(shared::guardarAnimacion(
        animacion, cuadros.first(std::min<qsizetype>(cuadros.size(), 150)), &motivo));
    const QImage primero(animacion);
    COMPROBAR(primero.size() == shared::tamanoDibujo(ancho));
    return 0;
}
