/*
 * Turns what the command line names (a message file, one of its paragraphs, a loose text, a
 * turnero style) into a recording plan or a list of error lines, running the composer's checks one
 * stage after another. Carpeta resolves bare names inside the working folder and keeps a name fit
 * to show beside each path. abrir() opens a message file into an Apertura, whose errores then
 * gather the paragraphs' warnings and the fonts' problems. A stage runs only when the ones before
 * it left no error, and a Pedido or MensajeRevisado gets its plan or message only when no error
 * was gathered.
 */
#include "cli/Pedido.h"

#include "message/core/Edicion.h"
#include "message/core/Grabaciones.h"
#include "message/core/Planes.h"
#include "message/core/mdlArchivos.h"
#include "recording/core/Turnero.h"
#include "shared/core/Archivos.h"
#include "shared/core/Fuente.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>

namespace cli
{

namespace mdlArchivos = message::mdlArchivos;

namespace
{

const QString kMensajes = QStringLiteral("mensajes");
const QString kTipografias = QStringLiteral("tipografias");

// Why the font file at `ruta`, shown as `nombre`, cannot be used; empty when it can. The check
// is the one the composer makes when a font is chosen from its list.
QString problemaFuente(const QString &ruta, const QString &nombre)
{
    // The composer's font check, turned into a sentence: none for a readable font, a sentence of
    // its own for a file that is not a font, and the read failure's reason for any other failure.
    const shared::FalloLectura fallo = shared::chequearFuente(ruta);
    if (fallo == shared::FalloLectura::Ninguno)
        return {};
    if (fallo == shared::FalloLectura::Malformado)
        return QStringLiteral("La fuente \"%1\" no tiene el formato de un archivo de fuente.")
            .arg(nombre);
    return QStringLiteral("No se puede leer la fuente \"%1\"").arg(nombre) +
           shared::conMotivo(shared::motivoLectura(fallo));
}

// For example, {3} gives "párrafo 3" and {1, 4} gives "párrafos 1, 4".
QString numeros(const QList<int> &parrafos)
{
    QStringList lista;
    for (int n : parrafos)
        lista << QString::number(n);
    return (parrafos.size() == 1 ? QStringLiteral("párrafo ") : QStringLiteral("párrafos ")) +
           lista.join(QStringLiteral(", "));
}

// A message file as the composer opens it, with what stands in the way of using it.
struct Apertura {
    message::MensajeAbierto abierto;
    Carpeta::Archivo archivo;
    QStringList errores;

    const message::Mensaje &mensaje() const { return abierto.apertura.mensaje; }
    // Each error starts with the file's name as shown, so lines about several files can be told
    // apart.
    void error(const QString &texto) { errores << archivo.nombre + QStringLiteral(": ") + texto; }
};

Apertura abrir(const Carpeta &carpeta, const QString &nombre)
{
    Apertura a;
    a.archivo = carpeta.mensaje(nombre);
    a.abierto =
        message::abrirArchivoMensaje(a.archivo.ruta, a.archivo.nombre, carpeta.tipografias());
    // An opening error may hold several lines; each becomes one error line.
    if (!a.abierto.error.isEmpty())
        a.errores = a.abierto.error.split(QLatin1Char('\n'));
    return a;
}

// What the paragraphs' checks said as the message was opened, each with its paragraph. A
// paragraph that failed them was left empty, and their messages come in the paragraphs' order;
// past them, the message that the file holds more paragraphs than a message may.
QStringList avisosDeParrafos(const message::Apertura &apertura, int soloParrafo = 0)
{
    QStringList lineas;
    qsizetype k = 0;
    for (const message::ParagraphRecord &p : apertura.mensaje.paragraphs) {
        // The warnings hold one entry for each paragraph that fails chequeoParrafo, in order, so k
        // advances only on those. For example, with paragraphs 1 to 3 and only 2 failing,
        // avisos[0] belongs to paragraph 2, and any entry past the failing paragraphs is about the
        // file as a whole.
        if (message::chequeoParrafo(p.text, p.fontFile).isEmpty() || k >= apertura.avisos.size())
            continue;
        const QString aviso = apertura.avisos.at(k++);
        // Every failing paragraph still consumes its warning, even when it is not the one asked
        // for, so the ones after it stay matched.
        if (soloParrafo == 0 || soloParrafo == p.number)
            lineas << QStringLiteral("párrafo %1: %2").arg(p.number).arg(aviso);
    }
    // Warnings about the whole file are left out when one paragraph is asked for.
    if (soloParrafo == 0) {
        for (; k < apertura.avisos.size(); ++k)
            lineas << apertura.avisos.at(k);
    }
    return lineas;
}

// The fonts of the paragraphs `incluido` accepts, each checked once.
template <typename Filtro>
QStringList problemasDeFuentes(const Carpeta &carpeta, const message::Mensaje &mensaje,
                               Filtro incluido)
{
    // The map gathers each font's paragraphs, while orden keeps the order in which fonts were
    // first met, so problems come out in paragraph order and a font used by many paragraphs is
    // checked and reported once.
    QMap<QString, QList<int>> usos; // font name -> the paragraphs naming it
    QStringList orden;
    for (const message::ParagraphRecord &p : mensaje.paragraphs) {
        if (!incluido(p) || p.fontFile.isEmpty())
            continue;
        if (!usos.contains(p.fontFile))
            orden << p.fontFile;
        usos[p.fontFile] << p.number;
    }
    QStringList problemas;
    for (const QString &fuente : std::as_const(orden)) {
        QString problema;
        // A font name holding a folder is refused: a message's fonts are looked for only in the
        // tipografias folder.
        if (!shared::esNombreSimple(fuente)) {
            problema = QStringLiteral("El nombre de fuente \"%1\" no es el de un archivo de la "
                                      "carpeta %2.")
                           .arg(fuente, kTipografias);
        } else {
            const Carpeta::Archivo archivo = carpeta.fuente(fuente);
            problema = problemaFuente(archivo.ruta, archivo.nombre);
        }
        if (!problema.isEmpty())
            problemas << numeros(usos.value(fuente)) + QStringLiteral(": ") + problema;
    }
    return problemas;
}

// The checks of a message used whole: its file, its paragraphs and the fonts of those that
// are not ignored.
Apertura abrirEntero(const Carpeta &carpeta, const QString &nombre)
{
    Apertura a = abrir(carpeta, nombre);
    // A file that could not be opened is not checked further.
    if (!a.errores.isEmpty())
        return a;
    for (const QString &aviso : avisosDeParrafos(a.abierto.apertura))
        a.error(aviso);
    // Paragraphs marked to be ignored are left out of the font check.
    for (const QString &problema : problemasDeFuentes(
             carpeta, a.mensaje(), [](const message::ParagraphRecord &p) { return !p.ignore; }))
        a.error(problema);
    return a;
}

} // namespace

// An empty folder means the current one; the path kept is absolute either way, while m_dada keeps
// the words the user gave.
Carpeta::Carpeta(const QString &dada)
    : m_dada(dada), m_ruta(shared::rutaAbsoluta(dada.isEmpty() ? QDir::currentPath() : dada))
{
}

QString Carpeta::tipografias() const
{
    return QDir(m_ruta).filePath(kTipografias);
}

Carpeta::Archivo Carpeta::archivo(const QString &nombre, const QString &subcarpeta) const
{
    Archivo a;
    if (shared::esNombreSimple(nombre)) {
        // For example, "ejemplo.fmg" in "mensajes" shows as "mensajes/ejemplo.fmg" with no
        // --carpeta, or as "/srv/mensajes/ejemplo.fmg" with --carpeta /srv, while ruta is always
        // under the absolute working folder.
        const QString relativo = subcarpeta + QLatin1Char('/') + nombre;
        a.nombre = m_dada.isEmpty() ? relativo : QDir(m_dada).filePath(relativo);
        a.ruta = QDir(m_ruta).filePath(relativo);
    } else {
        // A name with a folder is shown as written and made absolute from the current folder, not
        // the working one.
        a.nombre = nombre;
        a.ruta = shared::rutaAbsoluta(nombre);
    }
    a.nombre = QDir::toNativeSeparators(a.nombre);
    const QFileInfo info(a.ruta);
    // carpeta and simple come from the resolved path, so they name the real folder and file even
    // when a path was given.
    a.carpeta = info.absolutePath();
    a.simple = info.fileName();
    return a;
}

Carpeta::Archivo Carpeta::mensaje(const QString &nombre) const
{
    // The extension is completed only for bare names; a path is taken as given.
    return archivo(shared::esNombreSimple(nombre) ? mdlArchivos::completarNombre(nombre) : nombre,
                   kMensajes);
}

Carpeta::Archivo Carpeta::fuente(const QString &nombre) const
{
    return archivo(nombre, kTipografias);
}

Pedido grabacionTotal(const Carpeta &carpeta, const QString &archivo)
{
    Pedido pedido;
    Apertura a = abrirEntero(carpeta, archivo);
    pedido.descripcion = a.archivo.nombre;
    // The whole-message checks run only when the file opened and its paragraphs and fonts passed.
    if (a.errores.isEmpty()) {
        if (a.mensaje().paragraphs.isEmpty())
            a.error(QStringLiteral("El mensaje no tiene párrafos guardados."));
        else if (const QString aviso = message::chequeoGrabacionTotal(a.mensaje());
                 !aviso.isEmpty())
            a.error(aviso);
    }
    pedido.errores = a.errores;
    if (pedido.errores.isEmpty())
        pedido.plan = message::planTotal(a.mensaje(), carpeta.tipografias());
    return pedido;
}

Pedido grabacionParrafo(const Carpeta &carpeta, const QString &archivo, int parrafo)
{
    Pedido pedido;
    Apertura a = abrir(carpeta, archivo);
    // The description is set before any check, so a refused request still says what it was.
    pedido.descripcion = QStringLiteral("%1, párrafo %2").arg(a.archivo.nombre).arg(parrafo);
    if (!a.errores.isEmpty()) {
        pedido.errores = a.errores;
        return pedido;
    }
    const message::Mensaje &m = a.mensaje();
    const qsizetype n = m.paragraphs.size();
    // Paragraphs are counted from 1; with 3 paragraphs, asking for 4 or 0 gives "sus párrafos van
    // del 1 al 3".
    if (parrafo < 1 || parrafo > n) {
        a.error(n == 0 ? QStringLiteral("el mensaje no tiene párrafos.")
                       : QStringLiteral("el mensaje no tiene párrafo %1: sus párrafos van del 1 "
                                        "al %2.")
                             .arg(parrafo)
                             .arg(n));
        pedido.errores = a.errores;
        return pedido;
    }
    // The ignore mark is not consulted here, so an ignored paragraph can still be recorded on its
    // own.
    const message::ParagraphRecord &p = m.paragraphs.at(parrafo - 1);
    for (const QString &aviso : avisosDeParrafos(a.abierto.apertura, parrafo))
        a.error(aviso);
    if (a.errores.isEmpty()) {
        // The paragraph's font is checked only when its own warnings left no error.
        for (const QString &problema :
             problemasDeFuentes(carpeta, m, [parrafo](const message::ParagraphRecord &q) {
                 return q.number == parrafo;
             }))
            a.error(problema);
    }
    if (a.errores.isEmpty()) {
        // The recording check uses the paragraph's separation and the message's space width, the
        // same values the plan is built with.
        const QString aviso = message::chequeoGrabacionParcial(
            p.text, p.fontFile, carpeta.tipografias(), p.separation, m.spaceColumns);
        if (!aviso.isEmpty())
            a.error(QStringLiteral("párrafo %1: %2").arg(parrafo).arg(aviso));
    }
    pedido.errores = a.errores;
    if (pedido.errores.isEmpty())
        pedido.plan = message::planParcial(
            p.text, {}, mdlArchivos::rutaFuente(carpeta.tipografias(), p.fontFile), p.separation,
            m.spaceColumns);
    return pedido;
}

Pedido grabacionTexto(const Carpeta &carpeta, const QString &texto, const QString &fuente,
                      int separacion, int espacio)
{
    Pedido pedido;
    const Carpeta::Archivo archivo = carpeta.fuente(fuente);
    pedido.descripcion = QStringLiteral("texto en %1").arg(archivo.nombre);
    // The text as the editor gives it to a recording: its line breaks CR LF.
    const QString enMensaje = message::aSaltosMensaje(texto);
    // An empty text is reported with the paragraph check's own words, which name the font's file.
    if (enMensaje.isEmpty()) {
        pedido.errores << QStringLiteral("--texto: ") +
                              message::chequeoParrafo(enMensaje, archivo.simple);
        return pedido;
    }
    // The font is read before the recording check, which needs a usable font.
    if (const QString problema = problemaFuente(archivo.ruta, archivo.nombre);
        !problema.isEmpty()) {
        pedido.errores << problema;
        return pedido;
    }
    // The font's own folder is used rather than tipografias, so a font given as a path is found
    // where it is.
    if (const QString aviso = message::chequeoGrabacionParcial(
            enMensaje, archivo.simple, archivo.carpeta, separacion, espacio);
        !aviso.isEmpty()) {
        pedido.errores << QStringLiteral("--texto: ") + aviso;
        return pedido;
    }
    pedido.plan = message::planParcial(enMensaje, {},
                                       mdlArchivos::rutaFuente(archivo.carpeta, archivo.simple),
                                       separacion, espacio);
    return pedido;
}

// The style is not checked here; the plan is whatever planTurnero gives for it.
Pedido grabacionTurnero(int estilo)
{
    Pedido pedido;
    pedido.descripcion = QStringLiteral("estilo %1").arg(estilo);
    pedido.plan = recording::planTurnero(estilo);
    return pedido;
}

MensajeRevisado revisarMensaje(const Carpeta &carpeta, const QString &archivo)
{
    Apertura a = abrirEntero(carpeta, archivo);
    MensajeRevisado revisado;
    revisado.nombre = a.archivo.nombre;
    revisado.errores = a.errores;
    // The message is kept only when no error was gathered, so a caller may rely on one or the
    // other.
    if (revisado.errores.isEmpty())
        revisado.mensaje = a.mensaje();
    return revisado;
}

} // namespace cli
