#pragma once

#include "message/core/Edicion.h"
#include "message/core/Planes.h"
#include "message/core/Vista.h"
#include "message/core/mdlParrafos.h"
#include "sign/core/Plan.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

/// The message as every front end edits it: Pasacor's window, the command line and the page
/// of the shop's network read a Documento and call its actions.
namespace message
{

namespace mdlArchivos
{
class MedidaFuente;
}

/// What an action of the user came to: whether it took place, and the messages it gives, in
/// order, in the composer's own words. A window shows each in a message box; another front
/// end shows them its own way.
struct Respuesta {
    bool hecho = true;
    QStringList avisos;

    friend bool operator==(const Respuesta &, const Respuesta &) = default;
};

/// A recording the message asks for: its plan, or the message that refuses it.
struct PedidoGrabacion {
    QStringList avisos;
    std::optional<sign::Plan> plan;
};

/// The questions the composer asks before something the user made could be lost.
/// "Se perderán los cambios hechos al párrafo actual." and "Desea continuar?" on the next line.
QString preguntaPerderCambios();
/// "¿Guardar los cambios del párrafo N?"
QString preguntaGuardarParrafo(int numero);
/// "¿Guardar los cambios del mensaje?"
QString preguntaGuardarMensaje();

/// One message and everything the composer remembers about it: its paragraphs
/// (`Paragraphs`), the width of a space (`SpaceColumns`) and the joined flag, the file it was
/// opened from or saved to, the copy last opened or saved (what unsaved changes are measured
/// against), the paragraph in the editor with what the user has made of it so far, and the
/// editing state that decides which controls can be used.
///
/// Each action is one of the user's, with the checks and the messages the composer gives.
/// The editor's paragraph (`borrador`) is what the user has typed and chosen: it reaches the
/// message only when it is stored ("Guardar párrafo").
class Documento : public QObject
{
    Q_OBJECT
public:
    /// `carpetaTrabajo` is the folder the programs resolve `tipografias` and `mensajes`
    /// against.
    explicit Documento(const QString &carpetaTrabajo, QObject *parent = nullptr);
    ~Documento() override;

    QString FontFolder() const { return m_fontFolder; }
    QString MessageFolder() const { return m_messageFolder; }

    // The message --------------------------------------------------------------------------

    const Mensaje &mensaje() const { return m_mensaje; }
    const QList<ParagraphRecord> &Paragraphs() const { return m_mensaje.paragraphs; }
    int ParagraphCount() const { return int(m_mensaje.paragraphs.size()); }
    int SpaceColumns() const { return m_mensaje.spaceColumns; }
    /// The space width as the options show it: a file may write 3 as "3.0".
    QString espacioTexto() const { return m_espacioTexto; }
    int unidos() const { return m_mensaje.joined; }

    /// The file's name as shown, with ".fmg" and without folder; empty until the message is
    /// opened or saved under a name.
    QString nombre() const { return m_nombre; }
    /// The file "Guardar" writes: the name inside the message folder.
    QString ruta() const;

    /// Set by every change of the editor's text, font file or separation, whoever made it;
    /// cleared when the message is opened, saved or started anew.
    bool MessageModified() const { return m_messageModified; }
    /// The capacity as last shown: updated when a paragraph is stored and when a message is
    /// opened or started anew. The total recording is refused while it is exceeded.
    const Capacidad &capacidadMostrada() const { return m_capacidad; }
    bool CapacityExceeded() const { return m_capacidad.excedida; }

    const EstadoEdicion &estado() const { return m_estado; }

    // The editor -----------------------------------------------------------------------------

    /// The paragraph in the editor, 0 for none. "Guardar párrafo" stores into it.
    int parrafoEnEditor() const { return m_parrafoEnEditor; }
    /// What the editor holds now: text (line breaks CR LF), font file, separation, ignore.
    const ParagraphRecord &borrador() const { return m_borrador; }
    /// Whether the editor holds something the user typed or chose since the paragraph was
    /// shown, stored or started.
    bool parrafoCambiado() const;
    /// Whether closing now would lose something the user made: a change in the editor, or a
    /// message that differs from the one last opened, saved or started anew.
    bool cambiosSinGuardar() const;
    /// The question to ask before the editor leaves its paragraph, when it holds changes;
    /// empty when nothing would be lost.
    QString preguntaAlDejarParrafo() const;

    /// The font of the editor's paragraph, as last read (no characters while none is chosen).
    const mdlArchivos::MedidaFuente &fuenteEditor() const { return *m_fuente; }
    /// Whether the editor's paragraph has a font file chosen.
    bool fuenteElegida() const { return !m_borrador.fontFile.isEmpty(); }
    /// What the preview shows of the editor's paragraph as it stands.
    Vista vistaEditor() const;
    /// The message's columns as if the editor's paragraph, counting `columnas`, were stored as
    /// it stands: "Con este párrafo: 1830 de 2046 columnas, quedan 216" (without the first
    /// words when no paragraph is in the editor). Past the capacity a second line names the
    /// largest paragraphs (parrafosMasLargos). Counts past MaxCount are said as they truly are
    /// (mdlArchivos::cuentasVerdaderas).
    Capacidad columnasConEditor(qint64 columnas) const;

    // The user's actions ---------------------------------------------------------------------

    /// The editor's text changed (line breaks CR LF).
    void setTexto(const QString &texto);
    /// A font file chosen in the list: its first record is checked; a file of the wrong layout,
    /// a missing or unreadable one is refused with its message and the editor keeps its font.
    Respuesta elegirFuente(const QString &nombre);
    /// "+" (`paso` 1) or "-" (`paso` -1) of the separation: within 0 to MaxSeparation.
    void cambiarSeparacion(int paso);
    void setIgnorar(bool ignorar);
    /// Reads the editor's font file again (it may have been changed meanwhile).
    void releerFuente();

    /// "Guardar párrafo": the checks (a text, a font file), then the paragraph in the editor
    /// stored with its count, and the capacity shown anew.
    Respuesta guardarParrafo();
    /// "Nuevo Párrafo": the editor emptied and, below the maximum, a paragraph added and shown.
    Respuesta nuevoParrafo();
    /// A paragraph chosen in the list: shown in the editor, what the editor held dropped.
    /// Choosing the paragraph already shown changes nothing.
    void elegirParrafo(int numero);

    /// The width of a space and the joined flag, as the options give them.
    void setEspacio(const QString &texto, int columnas);
    void setUnidos(int unidos);

    /// "Nuevo": the message and the editor emptied, nothing to save.
    void nuevoMensaje();
    /// Opens the message file `ruta`: read whole first; one that does not read leaves the
    /// message as it was and says why. Each paragraph is added and stored with its checks,
    /// whose messages it gives, and paragraph 1 is shown. With a `nombre`, the message is
    /// named after it (as when the dialog opens it); otherwise it has no name.
    Respuesta abrir(const QString &ruta, const QString &nombre = {});
    /// Writes the message to `ruta`, replacing the file in one step; with a `nombre` the
    /// message takes it. A failure leaves the file whole and says why.
    Respuesta escribir(const QString &ruta, const QString &nombre = {});
    /// "Guardar": the paragraph in the editor stored (its checks may refuse it: the saving goes
    /// on with the paragraph as it was), then the message written under its name.
    Respuesta guardar();

    /// The total recording: the paragraph in the editor is stored first (its messages come
    /// first); a message past the sign's capacity is refused.
    PedidoGrabacion grabacionTotal();
    /// The partial recording of the editor's paragraph, or of `seleccion` (line breaks CR LF)
    /// when it is not empty: the checks of "Guardar párrafo" and the sign's capacity.
    PedidoGrabacion grabacionParcial(const QString &seleccion) const;
    /// What a total recording started now would leave in the sign, as far as the sign holds
    /// it (datosQueCaben): what the picture, the animation and the display in motion show.
    DatosQueCaben datosQueCaben() const;

Q_SIGNALS:
    /// The stored paragraphs or the message-wide values changed: what the message sends did.
    void mensajeCambiado();
    /// The paragraphs were added or emptied, or another one is in the editor.
    void parrafosCambiados();
    /// The editor must show the paragraph anew (another one, a new one, or emptied).
    void editorCargado();
    /// Some field of the editor's paragraph changed (by the user or by the document).
    void borradorCambiado();
    /// The editor's font was read anew.
    void fuenteCambiada();
    void estadoCambiado();
    void capacidadCambiada();
    void nombreCambiado();
    /// The width of a space or the joined flag changed.
    void opcionesCambiadas();

private:
    /// Empties the message and the editor; the space width and the joined flag stay.
    void vaciar();
    void cargarEnEditor(const ParagraphRecord &p);
    /// What the editor holds now is what the user has not changed.
    void tomarEditor() { m_enEditor = m_borrador; }
    void setFuente(const QString &nombre);
    void setSeparacion(int separacion);
    void mostrarCapacidad();
    void setEstado(const EstadoEdicion &estado);
    void nombrar(const QString &nombre);

    QString m_fontFolder;
    QString m_messageFolder;
    Mensaje m_mensaje;
    QString m_espacioTexto;
    QString m_nombre;
    bool m_messageModified = false;
    Mensaje m_guardado; ///< the message as last opened, saved or started anew
    int m_parrafoEnEditor = 0;
    ParagraphRecord m_borrador;
    ParagraphRecord m_enEditor; ///< the editor as last shown or stored
    EstadoEdicion m_estado;
    Capacidad m_capacidad;
    std::unique_ptr<mdlArchivos::MedidaFuente> m_fuente;
};

} // namespace message
