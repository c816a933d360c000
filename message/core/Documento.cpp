/*
 * Keeps one message and its editor paragraph for every front end, giving back a Respuesta of
 * messages instead of showing anything. Unstored changes are found by comparing the draft
 * (m_borrador) with its copy as last loaded or stored (m_enEditor), and unsaved ones by comparing
 * the message with m_guardado. Setters change one draft field, mark the message modified and emit
 * borradorCambiado. Actions run their checks first and change nothing when refused. cargarEnEditor
 * and guardarParrafo end with tomarEditor, so a loaded or stored paragraph does not count as
 * changed.
 */
#include "message/core/Documento.h"

#include "message/core/Grabaciones.h"
#include "message/core/Planes.h"
#include "message/core/mdlArchivos.h"
#include "shared/core/Archivos.h"
#include "shared/core/Fuente.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace message
{

namespace
{

// Empty text is returned as it is, since first(1) needs at least one character.
QString primeraMayuscula(const QString &texto)
{
    return texto.isEmpty() ? texto : texto.first(1).toUpper() + texto.mid(1);
}

// The check of a font file chosen from the list, in the composer's words; empty when it passes.
QString avisoFuente(const QString &fontFolder, const QString &nombre)
{
    // The checks go in order: passing gives an empty string, then a malformed layout, a missing
    // file, and any other read failure. For that last case, a non-empty reason is added on a
    // second line, capitalized and ending in a period.
    const QString ruta = mdlArchivos::rutaFuente(fontFolder, nombre);
    const shared::FalloLectura fallo = shared::chequearFuente(ruta);
    if (fallo == shared::FalloLectura::Ninguno)
        return {};
    if (fallo == shared::FalloLectura::Malformado)
        return QStringLiteral("Error: El archivo no tiene el formato adecuado.");
    if (fallo == shared::FalloLectura::NoExiste)
        return QStringLiteral("Error: 53 , No se encontró el archivo \"%1\".").arg(nombre);
    const QString motivo = shared::motivoLectura(fallo);
    return QStringLiteral("Error: 75 , No se puede leer el archivo \"%1\".").arg(nombre) +
           (motivo.isEmpty() ? QString()
                             : QLatin1Char('\n') + primeraMayuscula(motivo) + QLatin1Char('.'));
}

// A refused answer carrying the single message.
Respuesta rechazo(const QString &aviso)
{
    return {false, {aviso}};
}

} // namespace

QString preguntaPerderCambios()
{
    return QStringLiteral("Se perderán los cambios hechos al párrafo actual.") + QLatin1Char('\n') +
           QStringLiteral("Desea continuar?");
}

QString preguntaGuardarParrafo(int numero)
{
    return QStringLiteral("¿Guardar los cambios del párrafo %1?").arg(numero);
}

QString preguntaGuardarMensaje()
{
    return QStringLiteral("¿Guardar los cambios del mensaje?");
}

// m_fuente starts as the measure of an empty path, so fuenteEditor always has an object to
// dereference before any font is chosen.
Documento::Documento(const QString &carpetaTrabajo, QObject *parent)
    : QObject(parent), m_fontFolder(QDir(carpetaTrabajo).filePath(QStringLiteral("tipografias"))),
      m_messageFolder(QDir(carpetaTrabajo).filePath(QStringLiteral("mensajes"))),
      m_espacioTexto(QString::number(DefaultSpaceColumns)), m_capacidad(capacidad(0)),
      m_fuente(std::make_unique<mdlArchivos::MedidaFuente>(QString()))
{
    // Editing starts disabled until a message is started or opened.
    m_estado.deshabilitarEdicion();
    // The empty message becomes the baseline, so a fresh document has no unsaved changes.
    m_guardado = m_mensaje;
}

Documento::~Documento() = default;

QString Documento::ruta() const
{
    return QDir(m_messageFolder).filePath(m_nombre);
}

bool Documento::parrafoCambiado() const
{
    return !mismoParrafo(m_borrador, m_enEditor);
}

bool Documento::cambiosSinGuardar() const
{
    return parrafoCambiado() || !mismoMensaje(m_mensaje, m_guardado);
}

QString Documento::preguntaAlDejarParrafo() const
{
    return parrafoCambiado() ? preguntaGuardarParrafo(m_parrafoEnEditor) : QString();
}

Vista Documento::vistaEditor() const
{
    return vistaParrafo(m_borrador.text, *m_fuente, fuenteElegida(), m_borrador.separation,
                        m_mensaje.spaceColumns);
}

Capacidad Documento::columnasConEditor(qint64 columnas) const
{
    // Counts are recomputed from the font files as they are now, then the editor's paragraph is
    // patched in. This happens only while editing and when its number is between 1 and the
    // paragraph count.
    mdlArchivos::FuentesDelMensaje fuentes(m_fontFolder);
    QList<ParagraphRecord> parrafos =
        mdlArchivos::cuentasVerdaderas(m_mensaje.paragraphs, fuentes, m_mensaje.spaceColumns);
    const bool conEditor =
        m_estado.edicion && m_parrafoEnEditor >= 1 && m_parrafoEnEditor <= parrafos.size();
    if (conEditor) {
        // The count is clamped to int, so 3000000000 becomes 2147483647.
        parrafos[m_parrafoEnEditor - 1].columnCount =
            int(std::min<qint64>(columnas, std::numeric_limits<int>::max()));
        parrafos[m_parrafoEnEditor - 1].ignore = m_borrador.ignore;
    }
    Capacidad libres = columnasLibres(unidadesOcupadas(parrafos, m_mensaje.joined));
    // The capacity label counts the stored paragraphs; this line counts the editor's as it
    // stands, and says so.
    if (conEditor)
        libres.texto.prepend(QStringLiteral("Con este párrafo: "));
    // The list of the largest paragraphs is added only when the capacity is exceeded and there is
    // something to name.
    if (const QString largos = parrafosMasLargos(parrafos); libres.excedida && !largos.isEmpty())
        libres.texto += QLatin1Char('\n') + largos;
    return libres;
}

void Documento::setTexto(const QString &texto)
{
    // An unchanged value returns with no signal and no modified mark; the other setters do the
    // same.
    if (texto == m_borrador.text)
        return;
    m_borrador.text = texto;
    m_messageModified = true;
    Q_EMIT borradorCambiado();
}

void Documento::setFuente(const QString &nombre)
{
    if (nombre == m_borrador.fontFile)
        return;
    m_borrador.fontFile = nombre;
    m_messageModified = true;
    // The font is read again before borradorCambiado, so listeners see the new one.
    releerFuente();
    Q_EMIT borradorCambiado();
}

void Documento::setSeparacion(int separacion)
{
    if (separacion == m_borrador.separation)
        return;
    m_borrador.separation = separacion;
    m_messageModified = true;
    Q_EMIT borradorCambiado();
}

void Documento::setIgnorar(bool ignorar)
{
    if (ignorar == m_borrador.ignore)
        return;
    // Unlike text, font and separation, the ignore flag does not mark the message modified.
    m_borrador.ignore = ignorar;
    Q_EMIT borradorCambiado();
}

Respuesta Documento::elegirFuente(const QString &nombre)
{
    // A refused font leaves the draft's font as it was.
    if (const QString aviso = avisoFuente(m_fontFolder, nombre); !aviso.isEmpty())
        return rechazo(aviso);
    setFuente(nombre);
    return {};
}

void Documento::cambiarSeparacion(int paso)
{
    setSeparacion(separacionTrasBoton(m_borrador.separation, paso));
}

void Documento::releerFuente()
{
    const QString &nombre = m_borrador.fontFile;
    // With no font chosen, the measure is built from an empty path; the pointer is never left
    // null.
    m_fuente = std::make_unique<mdlArchivos::MedidaFuente>(
        nombre.isEmpty() ? QString() : mdlArchivos::rutaFuente(m_fontFolder, nombre));
    Q_EMIT fuenteCambiada();
}

void Documento::cargarEnEditor(const ParagraphRecord &p)
{
    // Both comparisons are taken before the draft is overwritten.
    const bool otroParrafo = p.number != m_parrafoEnEditor;
    const bool otraFuente = p.fontFile != m_borrador.fontFile;
    // Showing a paragraph changes the editor's text, font and separation as typing does.
    if (p.text != m_borrador.text || otraFuente || p.separation != m_borrador.separation)
        m_messageModified = true;
    // The draft is replaced first and then copied by tomarEditor, so loading alone never counts as
    // a user change.
    m_borrador = p;
    m_parrafoEnEditor = p.number;
    tomarEditor();
    if (otraFuente)
        releerFuente();
    Q_EMIT editorCargado();
    Q_EMIT borradorCambiado();
    // parrafosCambiados is emitted only when the paragraph number differs.
    if (otroParrafo)
        Q_EMIT parrafosCambiados();
}

void Documento::mostrarCapacidad()
{
    // Measured over the stored paragraphs only, not the draft.
    m_capacidad = capacidad(CapacidadOcupada(m_mensaje.paragraphs, m_mensaje.joined));
    Q_EMIT capacidadCambiada();
}

void Documento::setEstado(const EstadoEdicion &estado)
{
    if (estado == m_estado)
        return;
    m_estado = estado;
    Q_EMIT estadoCambiado();
}

void Documento::nombrar(const QString &nombre)
{
    // The state moves on to named and the modified mark clears even when the name is the same.
    // nombreCambiado is emitted only for a new name.
    EstadoEdicion estado = m_estado;
    estado.nombrado();
    setEstado(estado);
    m_messageModified = false;
    if (nombre != m_nombre) {
        m_nombre = nombre;
        Q_EMIT nombreCambiado();
    }
}

Respuesta Documento::guardarParrafo()
{
    // A failed check returns before the state or the message is touched.
    if (const QString aviso = chequeoParrafo(m_borrador.text, m_borrador.fontFile);
        !aviso.isEmpty())
        return rechazo(aviso);
    EstadoEdicion estado = m_estado;
    estado.chequeosPasados();
    const int number = m_parrafoEnEditor;
    // With no paragraph in range (for example 0), the checks-passed state is kept and the call
    // succeeds without storing anything.
    if (number < 1 || number > m_mensaje.paragraphs.size()) {
        setEstado(estado);
        return {};
    }
    ParagraphRecord &p = m_mensaje.paragraphs[number - 1];
    // The whole draft is copied, but the number is forced back to the slot's.
    p = m_borrador;
    p.number = number;
    // Counted from the font file as it is now.
    p.columnCount =
        mdlArchivos::ContarColumnas(p.text, mdlArchivos::rutaFuente(m_fontFolder, p.fontFile),
                                    p.separation, m_mensaje.spaceColumns);
    // The capacity and signals are updated before the state moves to stored.
    mostrarCapacidad();
    Q_EMIT mensajeCambiado();
    estado.parrafoGuardado();
    setEstado(estado);
    // The stored draft becomes the unchanged baseline.
    tomarEditor();
    return {};
}

Respuesta Documento::nuevoParrafo()
{
    // The editor is emptied but keeps the current separation and number, so the first load is not
    // a paragraph change.
    ParagraphRecord vacio = m_borrador;
    vacio.text.clear();
    vacio.fontFile.clear();
    vacio.ignore = false;
    cargarEnEditor(vacio);
    EstadoEdicion estado = m_estado;
    // The new-paragraph state applies even when the maximum then refuses the addition; at
    // MaxParagraphs, the editor is left emptied with no paragraph added.
    estado.parrafoNuevo();
    setEstado(estado);
    if (ParagraphCount() >= MaxParagraphs)
        return rechazo(avisoMaximoParrafos());
    // With 3 paragraphs, paragraph 4 is appended and then loaded, replacing the emptied draft.
    m_mensaje.paragraphs.append(message::nuevoParrafo(ParagraphCount() + 1));
    Q_EMIT mensajeCambiado();
    cargarEnEditor(m_mensaje.paragraphs.last());
    Q_EMIT parrafosCambiados();
    return {};
}

void Documento::elegirParrafo(int numero)
{
    // Out-of-range numbers and the paragraph already shown are ignored. Otherwise the draft is
    // dropped without asking, so callers ask first through preguntaAlDejarParrafo.
    if (numero < 1 || numero > ParagraphCount() || numero == m_parrafoEnEditor)
        return;
    cargarEnEditor(m_mensaje.paragraphs[numero - 1]);
}

void Documento::setEspacio(const QString &texto, int columnas)
{
    if (texto == m_espacioTexto && columnas == m_mensaje.spaceColumns)
        return;
    m_espacioTexto = texto;
    // Only the shown text may change, for example "3" to "3.0". That emits opcionesCambiadas but
    // not mensajeCambiado.
    const bool cambia = columnas != m_mensaje.spaceColumns;
    m_mensaje.spaceColumns = columnas;
    Q_EMIT opcionesCambiadas();
    if (cambia)
        Q_EMIT mensajeCambiado();
}

void Documento::setUnidos(int unidos)
{
    // Any nonzero value counts as 1, so 5 is stored as 1.
    unidos = unidos != 0 ? 1 : 0;
    if (unidos == m_mensaje.joined)
        return;
    m_mensaje.joined = unidos;
    Q_EMIT opcionesCambiadas();
    Q_EMIT mensajeCambiado();
}

void Documento::vaciar()
{
    m_mensaje.paragraphs.clear();
    if (!m_nombre.isEmpty()) {
        m_nombre.clear();
        Q_EMIT nombreCambiado();
    }
    // The editor gets a blank record with the default separation.
    ParagraphRecord vacio;
    vacio.separation = DefaultSeparation;
    cargarEnEditor(vacio);
    EstadoEdicion estado = m_estado;
    estado.nuevoMensaje();
    setEstado(estado);
    Q_EMIT parrafosCambiados();
    Q_EMIT mensajeCambiado();
}

void Documento::nuevoMensaje()
{
    vaciar();
    mostrarCapacidad();
    // Cleared after vaciar, whose load may have set it, and the empty message becomes the
    // baseline.
    m_messageModified = false;
    m_guardado = m_mensaje;
}

Respuesta Documento::abrir(const QString &ruta, const QString &nombre)
{
    // The message is built whole, then shown once.
    const MensajeAbierto abierto =
        abrirArchivoMensaje(ruta, QFileInfo(ruta).fileName(), m_fontFolder, m_estado);
    if (!abierto.error.isEmpty())
        return rechazo(abierto.error);
    const Apertura &apertura = abierto.apertura;
    vaciar();
    // Space and joined are set after vaciar, which keeps the old ones.
    setEspacio(abierto.espacioTexto, apertura.mensaje.spaceColumns);
    setUnidos(apertura.mensaje.joined);
    m_mensaje.paragraphs = apertura.mensaje.paragraphs;
    setEstado(apertura.estado);
    Q_EMIT mensajeCambiado();
    Q_EMIT parrafosCambiados();
    if (apertura.capacidad)
        mostrarCapacidad();
    if (!m_mensaje.paragraphs.isEmpty())
        cargarEnEditor(m_mensaje.paragraphs.first());
    // Loading paragraph 1 may have set the modified mark; the opened message is the new baseline.
    m_messageModified = false;
    m_guardado = m_mensaje;
    if (!nombre.isEmpty())
        nombrar(nombre);
    // A successful open still carries the checks' messages.
    return {true, apertura.avisos};
}

Respuesta Documento::escribir(const QString &ruta, const QString &nombre)
{
    mdlArchivos::Problema problema;
    QString motivo;
    const shared::FalloEscritura fallo =
        mdlArchivos::GuardarMensaje(ruta, m_mensaje, &problema, &motivo);
    if (fallo == shared::FalloEscritura::Ninguno) {
        // Only a successful write moves the baseline and clears the mark.
        m_guardado = m_mensaje;
        m_messageModified = false;
        if (!nombre.isEmpty())
            nombrar(nombre);
        return {};
    }
    // The message names the paragraph and the characters that cannot be encoded.
    if (fallo == shared::FalloEscritura::NoSeCodifica)
        return rechazo(
            QStringLiteral("El párrafo %1 tiene caracteres que no se pueden guardar en el "
                           "archivo: %2")
                .arg(problema.parrafo)
                .arg(problema.caracteres) +
            QLatin1Char('\n') +
            QStringLiteral("Quítelos y vuelva a guardar. El mensaje no se guardó."));
    // The second line depends on whether the file exists after the failure.
    return rechazo(QStringLiteral("No se pudo guardar el mensaje en \"%1\"").arg(ruta) +
                   shared::conMotivo(motivo) + QLatin1Char('\n') +
                   (QFileInfo::exists(ruta)
                        ? QStringLiteral("El archivo quedó como estaba.")
                        : QStringLiteral("Verifique que la carpeta exista y que ni ella ni el "
                                         "archivo sean de solo lectura.")));
}

Respuesta Documento::guardar()
{
    // A refused paragraph does not stop the write. hecho comes from the write alone, and the
    // paragraph's messages come first.
    Respuesta r = guardarParrafo();
    const Respuesta escrito = escribir(ruta());
    r.hecho = escrito.hecho;
    r.avisos += escrito.avisos;
    return r;
}

PedidoGrabacion Documento::grabacionTotal()
{
    PedidoGrabacion pedido;
    // The paragraph is stored first and its messages are kept; a refusal of the whole message
    // leaves the plan empty.
    pedido.avisos = guardarParrafo().avisos;
    if (const QString aviso = chequeoGrabacionTotal(m_mensaje); !aviso.isEmpty()) {
        pedido.avisos << aviso;
        return pedido;
    }
    pedido.plan = planTotal(m_mensaje, m_fontFolder);
    return pedido;
}

PedidoGrabacion Documento::grabacionParcial(const QString &seleccion) const
{
    PedidoGrabacion pedido;
    // Checks the draft, not the stored paragraph, and builds the plan from the draft or from the
    // selection.
    if (const QString aviso =
            chequeoGrabacionParcial(m_borrador.text, m_borrador.fontFile, m_fontFolder,
                                    m_borrador.separation, m_mensaje.spaceColumns);
        !aviso.isEmpty()) {
        pedido.avisos << aviso;
        return pedido;
    }
    pedido.plan = planParcial(m_borrador.text, seleccion,
                              mdlArchivos::rutaFuente(m_fontFolder, m_borrador.fontFile),
                              m_borrador.separation, m_mensaje.spaceColumns);
    return pedido;
}

DatosQueCaben Documento::datosQueCaben() const
{
    return message::datosQueCaben(m_mensaje, m_fontFolder);
}

} // namespace message
