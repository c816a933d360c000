#pragma once

#include "message/core/Documento.h"
#include "shared/forms/Anclas.h"

#include <QMainWindow>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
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

class Exportacion;
class frmArchivo;
class frmMovimiento;
class MenuGrabacion;
class ResaltadorEfectos;
class VistaPrevia;

/// "Pasacor de Mensajes": the message composer, a view of one message::Documento. Paragraphs
/// are added, typed, given a font file, a separation and effects, and stored into the message
/// with "Guardar párrafo"; the menus open and save message files, show the advanced options
/// and start the recordings. Each handler reads its controls, calls the document and shows
/// what it answered; the controls follow the document's signals.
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

    /// The message the window shows and edits.
    Documento &documento() const { return *m_documento; }
    /// Whether the window takes input: not while one of its secondary windows is up.
    bool enUso() const;

    frmArchivo *dialogoArchivo() const { return m_frmArchivo; }
    /// "Ver en movimiento": the message played as the virtual sign plays it.
    frmMovimiento *movimiento() const { return m_frmMovimiento; }
    recording::frmAvanzadas *avanzadas() const { return m_frmAvanzadas; }
    /// The message's picture and animation.
    Exportacion *exportacion() const { return m_exportacion; }
    recording::frmGraba *estadoGrabacion() const;
    /// The recorder: the serial link of the recordings (the control MSComm1, the timer Timer1).
    recording::Grabador *grabador() const;

    /// Replaces the message by the one in `path`. The file is parsed whole first: an empty or
    /// unreadable file leaves the message as it was, says why and gives false.
    /// With a `nombre` (the dialog's), the message takes it.
    bool AbrirMensaje(const QString &path, const QString &nombre = {});
    /// Writes the message to `path`; a failure is reported and gives false.
    bool GuardarMensaje(const QString &path);
    /// The dialog's request: save the message to the file `path`, named `nombre`.
    void guardarDesdeDialogo(const QString &path, const QString &nombre);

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

    /// Sets every control's use from the document's editing state.
    void aplicarEstado();
    /// The editor's controls show the document's paragraph in the editor.
    void cargarEditor();
    /// The small controls of the editor follow the document's paragraph: font file,
    /// separation, ignore box.
    void mostrarBorrador();
    void mostrarParrafos();
    /// The first words of each stored paragraph on its entry of the list, and of the one
    /// chosen beside the list.
    void mostrarComienzos();
    void mostrarCapacidad();
    /// Shows each of the document's messages in a message box. Whether the action took place.
    bool mostrar(const Respuesta &respuesta);
    /// "Guardar párrafo" with its messages; false when its checks refused it.
    bool guardarParrafo();
    /// After a check refused an empty editor, the editor takes the focus.
    void enfocarSinTexto();
    /// Before the editor shows another paragraph: when it holds changes, asks whether to store
    /// them. False when the user chose to stay (or storing was refused).
    bool dejarParrafo();
    /// The colours that depend on the palette: the capacity, the missing characters, the text.
    void aplicarColores();
    void mostrarColumnas(const Capacidad &columnas);
    QString textoEditor() const;
    static bool Confirmar(QWidget *parent, const QString &prompt, const QString &title);
    /// The recordings' port: the options window's list.
    QString puerto() const;
    void devolverPrincipal();
    /// The font of the editor was read anew: the marks of missing characters follow.
    void cambioDeFuente();
    /// The preview (and the list of characters without a glyph) is redrawn once the events
    /// at hand have been handled, however many changes they bring; a caret move only brings
    /// its cell into view.
    void programarVista();
    void programarCaret();
    void actualizarVistaPrevia();
    void mostrarCaret();

    QString m_carpetaTrabajo;
    Documento *m_documento;
    shared::Anclas m_anclas;
    bool m_columnasExcedidas = false; ///< the columns line counts past the capacity
    bool m_puedeContinuar = true;
    QString m_textoEditor; ///< the editor's text as last seen, to tell edits from recolouring
    bool m_vistaPendiente = false;
    bool m_caretPendiente = false;

    frmArchivo *m_frmArchivo = nullptr;
    frmMovimiento *m_frmMovimiento = nullptr;
    recording::frmAvanzadas *m_frmAvanzadas = nullptr;
    Exportacion *m_exportacion = nullptr;
    MenuGrabacion *m_grabacion = nullptr;
    ResaltadorEfectos *m_resaltador = nullptr;

    QScrollArea *desplazable = nullptr;
    QWidget *cliente = nullptr;
    QLabel *Image1;
    QGroupBox *frmNomMensaje;
    QLineEdit *txtNomMensaje;
    QGroupBox *frmParrafos;
    QPushButton *cmdParNuevo;
    QPushButton *cmdParGuardar;
    QComboBox *cboParParrafos;
    QCheckBox *chkMsjIgnora;
    QLabel *lblParTexto;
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
