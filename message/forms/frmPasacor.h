#pragma once

#include "message/core/Edicion.h"
#include "message/core/mdlParrafos.h"
#include "shared/forms/Anclas.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTextEdit;

namespace shared
{
class FileListBox;
}
namespace recording
{
class frmAvanzadas;
class frmGraba;
class Grabador;
} // namespace recording

namespace message
{

class frmArchivo;
class frmMovimiento;
class ResaltadorEfectos;
class VistaPrevia;
namespace mdlArchivos
{
class MedidaFuente;
}

/// "Pasacor de Mensajes": the message composer. Paragraphs are added, typed, given a font
/// file, a separation and effects, and stored into the message with "Guardar párrafo"; the
/// menus open and save message files, show the advanced options and start the recordings.
class frmPasacor : public QMainWindow
{
    Q_OBJECT
public:
    /// `carpetaTrabajo` is the folder the program resolves its folders against (the current
    /// directory at start).
    explicit frmPasacor(const QString &carpetaTrabajo, QWidget *parent = nullptr);
    ~frmPasacor() override;

    /// False when no COM port was found at start: the program ends without showing the window.
    bool puedeContinuar() const { return m_puedeContinuar; }

    /// The message as it stands: the stored paragraphs and the message-wide values.
    const QList<ParagraphRecord> &Paragraphs() const { return m_paragraphs; }
    int ParagraphCount() const { return int(m_paragraphs.size()); }
    Mensaje mensaje() const;
    bool MessageModified() const { return m_messageModified; }
    /// Whether the paragraph in the editor holds something the user typed or chose since it was
    /// shown, stored or started.
    bool parrafoCambiado() const;
    /// Whether closing now would lose something the user made: a change in the editor, or a
    /// message that differs from the one last opened, saved or started anew.
    bool cambiosSinGuardar() const;
    bool CapacityExceeded() const { return m_capacityExceeded; }
    QString FontFolder() const { return m_fontFolder; }
    QString MessageFolder() const { return m_messageFolder; }
    /// Whether the window takes input: not while one of its secondary windows is up.
    bool enUso() const;

    frmArchivo *dialogoArchivo() const { return m_frmArchivo; }
    /// "Ver en movimiento": the message played as the virtual sign plays it.
    frmMovimiento *movimiento() const { return m_frmMovimiento; }
    recording::frmAvanzadas *avanzadas() const { return m_frmAvanzadas; }
    recording::frmGraba *estadoGrabacion() const { return m_frmGraba; }
    /// The recorder: the serial link of the recordings (the control MSComm1, the timer Timer1).
    recording::Grabador *grabador() const { return m_grabador; }

    /// Empties the message and the editor and disables the editing controls.
    void NuevoMensaje();
    void DeshabilitarEdicion();
    /// Replaces the message by the one in `path`. The file is parsed whole first: an empty or
    /// unreadable file leaves the message as it was and gives false.
    bool AbrirMensaje(const QString &path);
    /// Writes the message to `path`; a failure is reported and gives false.
    bool GuardarMensaje(const QString &path);
    /// After the dialog opened or saved a message under `nombre`.
    void mensajeNombrado(const QString &nombre);
    /// The dialog's requests: open or save the message file `path`, named `nombre`.
    void abrirDesdeDialogo(const QString &path, const QString &nombre);
    void guardarDesdeDialogo(const QString &path, const QString &nombre);
    /// Writes the picture of the stored message, as the sign will hold it after a total
    /// recording, to the PNG file `path`; a failure is reported and gives false.
    bool guardarImagenMensaje(const QString &path);
    /// Writes the stored message in motion, one pass of it as the virtual sign plays it on a
    /// display `ancho` columns wide, to the animated GIF `path`. A message with nothing to show,
    /// or a failure, is reported over `donde` (this window when null) and gives false.
    bool guardarAnimacionMensaje(const QString &path, int ancho, QWidget *donde = nullptr);

    // Event handlers.
    void cmdParNuevo_Click();
    void cmdParGuardar_Click();
    void cboParParrafos_Click();
    void filArchArchivos_Click(const QString &nombre);
    void cmdMsjSeparMas_Click();
    void cmdMsjSeparMenos_Click();
    void cmdMsjFxAgrega_Click();
    void txtMsjMensaje_Change();
    void menArchNuevo_Click();
    void MenArchAbrir_Click();
    void menArchGuardar_Click();
    void menArchGuardarComo_Click();
    void menArchImagen_Click();
    void menArchAnimacion_Click();
    void menArchMovimiento_Click();
    void menOpcAvanzadas_Click();
    void menAyudaGeneral_Click();
    void menGrabTotal_Click();
    void menGrabParcial_Click();
    void menTurn1_Click();
    void menTurn2_Click();
    void menTurn3_Click();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void crearControles();
    void crearMenus();
    void conectar();
    void Form_Load();

    /// Sets every control's use from the editing state.
    void aplicarEstado();
    void mostrarParrafo(int number);
    /// Stores the editor into paragraph `number` as "Guardar párrafo" does; false when its checks
    /// refused it.
    bool guardarParrafo(int number);
    /// Before the editor shows another paragraph: when it holds changes, asks whether to store
    /// them. False when the user chose to stay (or storing was refused).
    bool dejarParrafo();
    /// The paragraph the editor's controls hold now.
    ParagraphRecord enEditor() const;
    /// What the editor holds now is what the user has not changed.
    void tomarEditor() { m_enEditor = enEditor(); }
    /// The colours that depend on the palette: the capacity, the missing characters, the text.
    void aplicarColores();
    void mostrarColumnas(const Capacidad &columnas);
    /// Shows a paragraph's text, font file, separation and ignore flag in the editor.
    void ponerEnEditor(const ParagraphRecord &p);
    QString textoEditor() const;
    void mostrarCapacidad();
    void modificado() { m_messageModified = true; }
    static bool Confirmar(QWidget *parent, const QString &prompt, const QString &title);
    bool textoYFuenteElegidos();
    bool aceptado(const QString &aviso, const QString &texto);
    void grabarTurnero(int estilo);
    /// Asks where to save the message in motion and saves it at the width "Ver en movimiento"
    /// shows; the questions and messages appear over `donde`.
    void pedirAnimacion(QWidget *donde);
    /// Asks where a picture of the message goes, proposing its name with `extension` in the
    /// messages' folder; empty when the user cancels or the message has no paragraph stored
    /// (which it says).
    QString pedirArchivoDelMensaje(QWidget *donde, const QString &titulo, const QString &extension,
                                   const QString &filtro);
    /// The data bytes a total recording started now would send.
    QByteArray datosDelMensaje() const;
    /// The stored message or its message-wide options changed: "Ver en movimiento" follows.
    void mensajeCambiado();
    void devolverPrincipal();
    /// Reads the paragraph's font file again and marks the characters it lacks.
    void cambioDeFuente();
    /// The preview (and the list of characters without a glyph) is redrawn once the events
    /// at hand have been handled, however many changes they bring; a caret move only brings
    /// its cell into view.
    void programarVista();
    void programarCaret();
    void actualizarVistaPrevia();
    void mostrarCaret();

    QString m_carpetaTrabajo;
    QString m_fontFolder;
    QString m_messageFolder;
    QList<ParagraphRecord> m_paragraphs;
    bool m_messageModified = false;
    int m_parrafoEnEditor = 0;  ///< the paragraph shown in the editor, 0 for none
    ParagraphRecord m_enEditor; ///< the editor as the program last filled it or stored it
    Mensaje m_guardado;         ///< the message as last opened, saved or started anew
    shared::Anclas m_anclas;
    EstadoEdicion m_estado;
    bool m_capacityExceeded = false;
    bool m_columnasExcedidas = false; ///< the columns line counts past the capacity
    bool m_puedeContinuar = true;
    QString m_textoEditor; ///< the editor's text as last seen, to tell edits from recolouring
    bool m_vistaPendiente = false;
    bool m_caretPendiente = false;

    frmArchivo *m_frmArchivo = nullptr;
    frmMovimiento *m_frmMovimiento = nullptr;
    recording::frmAvanzadas *m_frmAvanzadas = nullptr;
    recording::frmGraba *m_frmGraba = nullptr;
    recording::Grabador *m_grabador = nullptr;
    ResaltadorEfectos *m_resaltador = nullptr;
    /// The paragraph's font as read for the preview and the marks; no characters when none.
    std::unique_ptr<mdlArchivos::MedidaFuente> m_medida;

    QWidget *cliente = nullptr;
    QLabel *Image1;
    QGroupBox *frmNomMensaje;
    QLineEdit *txtNomMensaje;
    QGroupBox *frmParrafos;
    QPushButton *cmdParNuevo;
    QPushButton *cmdParGuardar;
    QComboBox *cboParParrafos;
    QCheckBox *chkMsjIgnora;
    QGroupBox *frmMensaje;
    QTextEdit *txtMsjMensaje;
    QLabel *lblMsjArchivo;
    QLineEdit *txtMsjArchivo;
    QGroupBox *frmEfectos;
    QComboBox *cboMsjFxEfectos;
    QPushButton *cmdMsjFxAgrega;
    QGroupBox *frmSepar;
    QLineEdit *txtMsjSeparSepar;
    QPushButton *cmdMsjSeparMas;
    QPushButton *cmdMsjSeparMenos;
    QLabel *lblMsjCapacidad;
    QLabel *lblColumnas = nullptr;
    QGroupBox *frmArchivos;
    shared::FileListBox *filArchArchivos;
    QLabel *imgArchPondeco;
    QLabel *lblArchPondeco;
    QLabel *lblVistaPrevia;
    QLabel *lblSinDiseno;
    VistaPrevia *vistaPrevia;
    QPushButton *cmdMovimiento;

    QMenu *menArchivo;
    QAction *menArchNuevo;
    QAction *MenArchAbrir;
    QAction *menArchGuardar;
    QAction *menArchGuardarComo;
    QAction *menArchImagen;
    QAction *menArchAnimacion;
    QAction *menArchMovimiento;
    QMenu *menConfiguracion;
    QAction *menOpcAvanzadas;
    QMenu *menGrabacion;
    QAction *menGrabTotal;
    QAction *menGrabParcial;
    QMenu *menTurneros;
    QAction *menTurn1;
    QAction *menTurn2;
    QAction *menTurn3;
    QMenu *menAyuda;
    QAction *menAyudaGeneral;
};

} // namespace message
