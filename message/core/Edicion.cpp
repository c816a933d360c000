/*
 * Works out which of the composer's controls can be used, checks a paragraph before it is stored
 * or partially recorded, and rebuilds a message read from a file. EstadoEdicion changes only
 * through its step methods, each of which sets a fixed group of flags. abrirMensaje replays, for
 * each paragraph, the steps the user would take: parrafoNuevo, chequeoParrafo, then
 * chequeosPasados and parrafoGuardado when the checks pass. The state it returns is therefore the
 * one those steps leave. mismoParrafo and mismoMensaje compare only what the user entered, never
 * counts derived from fonts.
 */
#include "message/core/Edicion.h"

#include "message/core/mdlArchivos.h"

#include <QHash>

#include <algorithm>
#include <memory>

namespace message
{

void EstadoEdicion::deshabilitarEdicion()
{
    edicion = false;
    grabarTotal = false;
    guardar = false;
    guardarComo = false;
}

void EstadoEdicion::nuevoMensaje()
{
    // After this, nuevoParrafo is the only flag these steps leave set; listaParrafos keeps
    // whatever value it had.
    deshabilitarEdicion();
    nuevoParrafo = true;
}

void EstadoEdicion::parrafoNuevo()
{
    // guardar and guardarComo are left as they were, so a message that could be saved still can
    // while a new paragraph is edited.
    listaParrafos = false;
    nuevoParrafo = false;
    grabarTotal = false;
    edicion = true;
}

void EstadoEdicion::parrafoGuardado()
{
    // edicion is not touched, so the editor stays open on the stored paragraph.
    nuevoParrafo = true;
    listaParrafos = true;
    grabarTotal = true;
}

QString chequeoParrafo(const QString &texto, const QString &fontFile)
{
    // The text is checked before the font, so with both empty only the text warning is returned.
    if (texto.isEmpty())
        return QStringLiteral("Debe ingresar texto en el mensaje.");
    if (fontFile.isEmpty())
        return QStringLiteral("Debe seleccionar un archivo de fuente para el mensaje.");
    return {};
}

QString chequeoGrabacionParcial(const QString &texto, const QString &fontFile,
                                const QString &fontFolder, int separation, int spaceColumns)
{
    // The paragraph checks run first, so the column count is only taken once there is a font file
    // to measure with.
    if (QString aviso = chequeoParrafo(texto, fontFile); !aviso.isEmpty())
        return aviso;
    const QString fontPath = mdlArchivos::rutaFuente(fontFolder, fontFile);
    // Strictly greater: a count equal to SignCapacity passes.
    if (mdlArchivos::ContarColumnas(texto, fontPath, separation, spaceColumns) > SignCapacity)
        return QStringLiteral("El texto supera la capacidad del cartel. Debe reducir el texto.");
    return {};
}

int separacionTrasBoton(int separacion, int paso)
{
    const int nueva = separacion + paso;
    // A press past either end returns the old value, e.g. separacion 0 with paso -1 gives -1,
    // which is refused, so 0 is returned.
    return nueva < 0 || nueva > MaxSeparation ? separacion : nueva;
}

QString avisoMaximoParrafos()
{
    return QStringLiteral("Se alcanzó la cantidad máxima de párrafos permitidos (%1)")
        .arg(MaxParagraphs);
}

Apertura abrirMensaje(const Mensaje &leido, const QString &fontFolder, EstadoEdicion estado)
{
    Apertura apertura;
    apertura.mensaje.spaceColumns = leido.spaceColumns;
    apertura.mensaje.joined = leido.joined;
    // estado is a copy, so the caller's state is untouched; the reset clears guardar and
    // guardarComo before the replay.
    estado.nuevoMensaje();
    // One FuentesDelMensaje serves every paragraph of the message.
    mdlArchivos::FuentesDelMensaje fuentes(fontFolder);
    // Paragraphs past MaxParagraphs are dropped here; the warning for them is added after the
    // loop.
    const qsizetype n = std::min<qsizetype>(leido.paragraphs.size(), MaxParagraphs);
    for (qsizetype k = 0; k < n; ++k) {
        estado.parrafoNuevo();
        const int number = int(k + 1);
        // p starts with a new paragraph's values and is appended even when its checks fail, so
        // paragraph numbers stay consecutive.
        ParagraphRecord p = nuevoParrafo(number);
        const ParagraphRecord &delArchivo = leido.paragraphs[k];
        // The text as the editor gives it back.
        const QString texto = aSaltosMensaje(aSaltosEditor(delArchivo.text));
        // The converted text is checked, not the text as read from the file.
        const QString aviso = chequeoParrafo(texto, delArchivo.fontFile);
        if (aviso.isEmpty()) {
            estado.chequeosPasados();
            p.fontFile = delArchivo.fontFile;
            p.text = texto;
            p.ignore = delArchivo.ignore;
            p.separation = delArchivo.separation;
            // The count is recomputed from the font as it is now; any count stored in the file is
            // not used.
            p.columnCount = mdlArchivos::ContarColumnas(p.text, fuentes.fuente(p.fontFile),
                                                        p.separation, leido.spaceColumns);
            estado.parrafoGuardado();
            apertura.capacidad = true;
        } else {
            apertura.avisos << aviso;
        }
        apertura.mensaje.paragraphs << p;
    }
    if (leido.paragraphs.size() > MaxParagraphs)
        apertura.avisos << avisoMaximoParrafos();
    apertura.estado = estado;
    return apertura;
}

bool mismoParrafo(const ParagraphRecord &a, const ParagraphRecord &b)
{
    return a.text == b.text && a.fontFile == b.fontFile && a.separation == b.separation &&
           a.ignore == b.ignore;
}

bool mismoMensaje(const Mensaje &a, const Mensaje &b)
{
    // The four-iterator std::equal returns false when the paragraph counts differ.
    return a.spaceColumns == b.spaceColumns && a.joined == b.joined &&
           std::equal(a.paragraphs.begin(), a.paragraphs.end(), b.paragraphs.begin(),
                      b.paragraphs.end(), mismoParrafo);
}

} // namespace message
