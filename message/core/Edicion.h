#pragma once

#include "message/core/mdlParrafos.h"

#include <QString>
#include <QStringList>

/// What the composer's controls allow as the user's steps have left them, and the message an
/// opened file becomes.
namespace message
{

/// Which of the composer's controls can be used. Each step of the user (or of the program)
/// changes some of them; what a control allows then follows from these flags alone.
struct EstadoEdicion {
    /// The paragraph editor and what belongs to it: its text, the effects, the separation,
    /// the font list, the ignore box, "Guardar párrafo" and the partial recording.
    bool edicion = false;
    bool nuevoParrafo = true;  ///< "Nuevo Párrafo"
    bool listaParrafos = true; ///< the paragraph list
    bool grabarTotal = false;  ///< the total recording
    bool guardarComo = false;  ///< "Guardar Como"
    bool guardar = false;      ///< "Guardar": only once the message has a name

    /// No paragraph in the editor: every editing control out of use, and both saves.
    void deshabilitarEdicion();
    /// The message emptied: as above, and a paragraph can be added.
    void nuevoMensaje();
    /// "Nuevo Párrafo" pressed: the editor opens on a paragraph not stored yet, and neither
    /// another paragraph, the list nor the total recording can be used until it is stored.
    /// (Also when the message already has its last paragraph: the editor opens all the same.)
    void parrafoNuevo();
    /// "Guardar párrafo" passed its checks: the message can be saved under a name.
    void chequeosPasados() { guardarComo = true; }
    /// ... and stored the paragraph.
    void parrafoGuardado();
    /// The message was opened or saved under a name.
    void nombrado() { guardar = true; }

    friend bool operator==(const EstadoEdicion &, const EstadoEdicion &) = default;
};

/// "Se alcanzó la cantidad máxima de párrafos permitidos (50)".
QString avisoMaximoParrafos();

/// The checks "Guardar párrafo" makes of the editor: the message that refuses it, or empty.
QString chequeoParrafo(const QString &texto, const QString &fontFile);

/// The check the partial recording makes of the text in the editor (line breaks CR LF) before
/// anything is opened: those of "Guardar párrafo", then the sign's capacity (a text of exactly
/// the capacity is recorded). The message that refuses it, or empty.
QString chequeoGrabacionParcial(const QString &texto, const QString &fontFile,
                                const QString &fontFolder, int separation, int spaceColumns);

/// The separation after "+" (`paso` 1) or "-" (`paso` -1): it stays within 0 to
/// MaxSeparation, and a press past either end changes nothing.
int separacionTrasBoton(int separacion, int paso);

/// Whether two paragraphs hold the same thing the user typed or chose: text, font file,
/// separation and ignore flag. The count follows from these and the font, and is not compared.
bool mismoParrafo(const ParagraphRecord &a, const ParagraphRecord &b);

/// Whether two messages hold the same paragraphs (as above) and message-wide values: saving
/// one where the other was read would lose nothing the user made.
bool mismoMensaje(const Mensaje &a, const Mensaje &b);

/// A message file read into the composer, as adding and storing each of its paragraphs in
/// turn leaves it.
struct Apertura {
    Mensaje mensaje;        ///< the paragraphs, their counts taken from the fonts as they are now
    QStringList avisos;     ///< the messages the paragraphs' checks show, in order
    EstadoEdicion estado;   ///< the controls afterwards
    bool capacidad = false; ///< some paragraph was stored: the capacity is shown anew
};

/// Builds the message of a file just read (`leido`, with its space width and joined flag):
/// every paragraph up to the last one a message may have is added as "Nuevo Párrafo" adds one
/// and stored as "Guardar párrafo" stores it, with its checks (a paragraph that fails them
/// keeps the values of a new paragraph) and its count from its font in `fontFolder`. Past the
/// last paragraph a message may have, the rest is not read and the maximum is told.
Apertura abrirMensaje(const Mensaje &leido, const QString &fontFolder, EstadoEdicion estado);

} // namespace message
