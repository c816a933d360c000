/*
 * The program's main window for composing a sign message: fixed-position controls, menus and the
 * wiring between them and a Documento, which holds the message and the paragraph being edited.
 * Control runs one way: user actions call Documento methods, and Documento's signals
 * (estadoCambiado, parrafosCambiados, editorCargado, borradorCambiado, mensajeCambiado and others)
 * redraw the controls. Editor text reaches the document through txtMsjMensaje_Change. The preview
 * and caret updates are queued, so a burst of changes leads to one update. The constructor's order
 * matters: frmAvanzadas must exist before conectar, and Form_Load then creates the file dialog,
 * the motion window, the export helper and the recording menu, and probes the serial ports.
 */
#include "message/forms/frmPasacor.h"

#include "message/core/Vista.h"
#include "message/forms/Exportacion.h"
#include "message/forms/MenuGrabacion.h"
#include "message/forms/ResaltadorEfectos.h"
#include "message/forms/VistaPrevia.h"
#include "message/forms/frmArchivo.h"
#include "message/forms/frmMovimiento.h"
#include "recording/forms/frmAvanzadas.h"
#include "recording/forms/frmGraba.h"
#include "shared/forms/Banner.h"
#include "shared/forms/Brand.h"
#include "shared/forms/Controles.h"
#include "shared/forms/FileListBox.h"
#include "shared/forms/MsgBox.h"
#include "shared/forms/Paleta.h"
#include "shared/render/Animacion.h"
#include "sign/core/Efectos.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextDocument>
#include <QTextEdit>

namespace message
{

using shared::boton;
using shared::control;
using shared::MsgBox;
using shared::MsgBoxButtons;
using shared::MsgBoxResult;

namespace
{

// Passed to shared::setProgramTitle in the constructor.
const QString kTitulo = QStringLiteral("Pasacor");
// The two top frames are taller than drawn, so that the three lines of the ignore check box
// fit in this font and, under the paragraph list, a line with the chosen paragraph's first
// words; what lies below moves down as much.
constexpr int kMarcosAltos = 225;
// The editing frame has three more lines across its width, under the font file and the
// capacity: the columns of the message with the editor's paragraph and, past the capacity, the
// largest paragraphs.
constexpr int kTopColumnas = 2550;
// The columns line spans this height from kTopColumnas inside the editing frame.
constexpr int kAltoColumnas = 765;
// Worked out: 2550 + 765 + 75 - 2655 = 735, the height the editing frame gains over its drawn 2655
// so that the columns line ends 75 above the frame's bottom edge (frame height 2655 + 735 = 3390 =
// 2550 + 765 + 75).
constexpr int kLineaColumnas = kTopColumnas + kAltoColumnas + 75 - 2655;
// 225 + 735 = 960: everything below the editing frame is moved down by both extra heights.
constexpr int kDebajo = kMarcosAltos + kLineaColumnas;
// Below the composing controls: the characters without a glyph and the dot preview.
constexpr int kVistaPrevia = 6825 + kDebajo;
// The preview itself takes this height less 420, starting 345 below kVistaPrevia; the motion
// button sits at its lower end.
constexpr int kAltoVistaPrevia = 1500;
// Under the preview, a row for the button that shows the message in motion.
constexpr int kFilaMovimiento = 450;

// A captioned group box placed like any other control through shared::control.
QGroupBox *marco(QWidget *parent, const char *name, const QString &caption, int left, int top,
                 int width, int height, const QString &tooltip = {})
{
    auto *frame = control<QGroupBox>(parent, name, left, top, width, height, tooltip);
    frame->setTitle(caption);
    return frame;
}

// A read-only line edit, for values the user changes only through other controls.
QLineEdit *soloLectura(QWidget *parent, const char *name, int left, int top, int width, int height,
                       const QString &tooltip = {})
{
    auto *box = control<QLineEdit>(parent, name, left, top, width, height, tooltip);
    box->setReadOnly(true);
    return box;
}

} // namespace

// m_documento is built in the initialiser list, parented to the window, so that every later step
// can connect to it and read from it.
frmPasacor::frmPasacor(const QString &carpetaTrabajo, QWidget *parent)
    : QMainWindow(parent), m_carpetaTrabajo(carpetaTrabajo),
      m_documento(new Documento(carpetaTrabajo, this))
{
    shared::setProgramTitle(kTitulo);
    setObjectName(QStringLiteral("frmPasacor"));
    setWindowTitle(QStringLiteral("Pasacor de Mensajes"));
    // The controls and menus must exist before conectar connects them; frmAvanzadas must exist
    // too, because conectar connects its signals to the document.
    crearControles();
    crearMenus();
    m_frmAvanzadas = new recording::frmAvanzadas(m_carpetaTrabajo, this);
    conectar();
    // Form_Load runs after conectar, so that the signals the document sends while loading already
    // reach the controls.
    Form_Load();
    // The laid-out size, or the screen when it is smaller: the controls then scroll.
    shared::encuadrarEnPantalla(this, sizeHint(),
                                desplazable->verticalScrollBar()->sizeHint().width());
}

frmPasacor::~frmPasacor() = default;

void frmPasacor::crearControles()
{
    // Everything lives on cliente inside a scrolling area, so that a window smaller than the
    // layout scrolls instead of clipping.
    desplazable = new shared::Desplazable(this);
    cliente = new QWidget;
    cliente->setObjectName(QStringLiteral("cliente"));
    // The layout is its smallest size; a larger window gives the editor and the preview the
    // room, a smaller one scrolls.
    cliente->setMinimumSize(shared::tw(8520),
                            shared::tw(kVistaPrevia + kAltoVistaPrevia + kFilaMovimiento));
    // The frames' style comes from one shared style sheet on cliente, so it applies to every frame
    // below it.
    cliente->setStyleSheet(shared::estiloMarcos());
    desplazable->setWidget(cliente);
    setCentralWidget(desplazable);

    // The banner pixmap is drawn at the label's own size.
    Image1 = control<QLabel>(cliente, "Image1", 120, 120, 7710, 795);
    Image1->setPixmap(
        shared::bannerPixmap(QStringLiteral("PASACOR"), Image1->width(), Image1->height()));
    Image1->setAccessibleName(windowTitle());

    frmNomMensaje = marco(cliente, "frmNomMensaje", QStringLiteral("Nombre de Mensaje"), 120, 960,
                          2415, 735 + kMarcosAltos);
    txtNomMensaje = soloLectura(frmNomMensaje, "txtNomMensaje", 120, 240, 2175, 375);
    // Not focusable: the name changes only through opening or saving, shown through
    // nombreCambiado.
    txtNomMensaje->setFocusPolicy(Qt::NoFocus);

    frmParrafos = marco(cliente, "frmParrafos", QStringLiteral("Párrafos"), 2640, 960, 5775,
                        735 + kMarcosAltos);
    cmdParNuevo = boton(frmParrafos, "cmdParNuevo", QStringLiteral("Nuevo Párrafo"), 120, 240, 1455,
                        375, QStringLiteral("Crea párrafos nuevos."));
    cmdParGuardar =
        boton(frmParrafos, "cmdParGuardar", QStringLiteral("Guardar párrafo"), 1680, 240, 1455, 375,
              QStringLiteral("Guarda los párrafos con el contenido del formulario."));
    cboParParrafos =
        control<QComboBox>(frmParrafos, "cboParParrafos", 3240, 240, 735, 375,
                           QStringLiteral("Permite seleccionar entre los párrafos existentes."));
    // Three short lines, as the caption wraps in its narrow place beside the list.
    chkMsjIgnora = control<QCheckBox>(frmParrafos, "chkMsjIgnora", 4080, 120, 1665, 690);
    const QString ignora = QStringLiteral("Ignorar párrafo para la grabación");
    chkMsjIgnora->setText(
        shared::partirEnLineas(chkMsjIgnora->fontMetrics(), ignora, chkMsjIgnora->width() - 30));
    // The accessible name keeps the unbroken caption, as the shown text carries line breaks.
    chkMsjIgnora->setAccessibleName(ignora);
    // The list shows numbers; the chosen paragraph's first words say which one it is.
    lblParTexto = control<QLabel>(frmParrafos, "lblParTexto", 120, 660, 3900, 255,
                                  QStringLiteral("El comienzo del párrafo elegido en la lista."));
    lblParTexto->setTextFormat(Qt::PlainText);

    frmMensaje = marco(cliente, "frmMensaje", QStringLiteral("Edición de Mensaje"), 120,
                       1800 + kMarcosAltos, 8295, 2655 + kLineaColumnas);
    txtMsjMensaje = control<QTextEdit>(frmMensaje, "txtMsjMensaje", 120, 240, 4095, 1575);
    // Plain text only: the editor's content is the paragraph's raw text, effect codes included.
    txtMsjMensaje->setAcceptRichText(false);
    // Tab leaves the editor rather than being typed into the paragraph.
    txtMsjMensaje->setTabChangesFocus(true);
    txtMsjMensaje->setAccessibleName(QStringLiteral("Texto del párrafo"));
    // The highlighter is handed the editor's document as parent, so it is deleted along with that
    // document.
    m_resaltador = new ResaltadorEfectos(txtMsjMensaje->document()); // owned by the document
    lblMsjArchivo = control<QLabel>(frmMensaje, "lblMsjArchivo", 240, 1920, 1815, 255);
    lblMsjArchivo->setText(QStringLiteral("Archivo de Fuente"));
    txtMsjArchivo = soloLectura(frmMensaje, "txtMsjArchivo", 240, 2160, 2895, 345,
                                QStringLiteral("Fuente que tiene asignada un párrafo."));
    lblMsjArchivo->setBuddy(txtMsjArchivo);

    frmEfectos = marco(frmMensaje, "frmEfectos", QStringLiteral("Efectos"), 4440, 120, 2775, 735,
                       QStringLiteral("Efectos para hacer el mensaje más llamativo."));
    cboMsjFxEfectos = control<QComboBox>(frmEfectos, "cboMsjFxEfectos", 120, 240, 1575, 375,
                                         QStringLiteral("Listado de los efectos."));
    cmdMsjFxAgrega = boton(frmEfectos, "cmdMsjFxAgrega", QStringLiteral("Agregar"), 1800, 240, 855,
                           375, QStringLiteral("Inserta el efecto en el texto del párrafo."));

    frmSepar = marco(frmMensaje, "frmSepar", QStringLiteral("Separación entre caracteres"), 4440,
                     1080, 2775, 735);
    txtMsjSeparSepar = soloLectura(frmSepar, "txtMsjSeparSepar", 360, 240, 615, 375,
                                   QStringLiteral("Columnas de separación entre los caracteres."));
    // The separation is shown here and changed only through the + and - buttons, which go to the
    // document; mostrarBorrador then writes the new value back.
    txtMsjSeparSepar->setAlignment(Qt::AlignCenter);
    // DefaultSeparation is the value shown until a paragraph is loaded.
    txtMsjSeparSepar->setText(QString::number(DefaultSeparation));
    txtMsjSeparSepar->setFocusPolicy(Qt::NoFocus);
    cmdMsjSeparMas = boton(frmSepar, "cmdMsjSeparMas", QStringLiteral("+"), 1200, 240, 375, 375,
                           QStringLiteral("Aumenta la separación."));
    cmdMsjSeparMenos = boton(frmSepar, "cmdMsjSeparMenos", QStringLiteral("-"), 1560, 240, 375, 375,
                             QStringLiteral("Disminuye la separación."));

    lblMsjCapacidad = control<QLabel>(frmMensaje, "lblMsjCapacidad", 4440, 2160, 2055, 255);
    lblMsjCapacidad->setText(capacidadInicial());
    // Across the frame, so that the whole count fits however narrow the window.
    lblColumnas = control<QLabel>(
        frmMensaje, "lblColumnas", 240, kTopColumnas, 8295 - 240 - 120, kAltoColumnas,
        QStringLiteral("Las columnas del mensaje con el párrafo tal como está en el editor; "
                       "la capacidad ocupada cuenta los párrafos guardados."));
    lblColumnas->setTextFormat(Qt::PlainText);
    lblColumnas->setWordWrap(true);
    lblColumnas->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    frmArchivos = marco(cliente, "frmArchivos", QStringLiteral("Archivos de Fuentes"), 120,
                        4560 + kDebajo, 3375, 2055);
    filArchArchivos = control<shared::FileListBox>(
        frmArchivos, "filArchArchivos", 240, 240, 2895, 1650,
        QStringLiteral("Para seleccionar el tipo de letra de un párrafo."));
    imgArchPondeco = control<QLabel>(cliente, "imgArchPondeco", 3960, 4560 + kDebajo, 4095, 1995);
    lblArchPondeco = control<QLabel>(cliente, "lblArchPondeco", 4440, 6600 + kDebajo, 3135, 255);
    lblArchPondeco->setAlignment(Qt::AlignCenter);

    lblVistaPrevia = control<QLabel>(cliente, "lblVistaPrevia", 120, kVistaPrevia + 60, 3600, 255);
    lblSinDiseno = control<QLabel>(cliente, "lblSinDiseno", 3840, kVistaPrevia + 60, 4560, 255,
                                   QStringLiteral("Estos caracteres no se cuentan ni se graban: "
                                                  "dibújelos en la fuente con Glifora."));
    lblSinDiseno->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A VistaPrevia is placed with setGeometry through shared::tw rather than through control, so
    // its size comes from the same constants as the client's minimum height.
    vistaPrevia = new VistaPrevia(cliente);
    vistaPrevia->setObjectName(QStringLiteral("vistaPrevia"));
    vistaPrevia->setGeometry(shared::tw(120), shared::tw(kVistaPrevia + 345), shared::tw(8280),
                             shared::tw(kAltoVistaPrevia - 420));
    vistaPrevia->setToolTip(QStringLiteral("Los puntos que el párrafo enciende en el cartel; "
                                           "cada efecto es una barra de color."));
    vistaPrevia->setFocusPolicy(Qt::NoFocus);
    // At the preview's right edge, under it.
    cmdMovimiento = boton(cliente, "cmdMovimiento", QStringLiteral("Ver en movimiento"), 6465,
                          kVistaPrevia + kAltoVistaPrevia - 15, 1935, 375,
                          QStringLiteral("Muestra el mensaje guardado en movimiento, como lo "
                                         "muestra el cartel virtual."));

    // Captions wider in this font than in the one the layout was drawn for get their room.
    for (QWidget *w :
         {static_cast<QWidget *>(cmdParNuevo), static_cast<QWidget *>(cmdParGuardar),
          static_cast<QWidget *>(lblMsjArchivo), static_cast<QWidget *>(cmdMsjFxAgrega),
          static_cast<QWidget *>(cmdMovimiento)})
        shared::ensanchar(w);
    // After widening, the motion button is moved back so that its right edge meets the preview's
    // right edge (right() + 1 - width).
    cmdMovimiento->move(vistaPrevia->geometry().right() + 1 - cmdMovimiento->width(),
                        cmdMovimiento->y());
    // The save button follows the new right edge of the new-paragraph button, 7 to its right, so
    // the two never overlap.
    cmdParGuardar->move(cmdParNuevo->geometry().right() + 7, cmdParGuardar->y());
    QRect lista = cboParParrafos->geometry();
    // setLeft keeps the list's right edge, so a widened save button narrows the list instead of
    // pushing it over the check box.
    lista.setLeft(std::max(lista.left(), cmdParGuardar->geometry().right() + 4));
    cboParParrafos->setGeometry(lista);
    // Room for the widest capacity text, "100%", plus 4, so the percentage is not clipped.
    const int capacidad = lblMsjCapacidad->fontMetrics().horizontalAdvance(
                              QStringLiteral("Capacidad ocupada: 100%")) +
                          4;
    lblMsjCapacidad->resize(std::max(lblMsjCapacidad->width(), capacidad),
                            lblMsjCapacidad->height());
    // The effect list shows its longest entry; its frame and the separation frame grow alike.
    cboMsjFxEfectos->resize(
        std::max(cboMsjFxEfectos->width(), cboMsjFxEfectos->fontMetrics().horizontalAdvance(
                                               QStringLiteral("6 - Sale x abajo")) +
                                               36),
        cboMsjFxEfectos->height());
    // "Agregar" follows the widened list, 7 to its right.
    cmdMsjFxAgrega->move(cboMsjFxEfectos->geometry().right() + 7, cmdMsjFxAgrega->y());
    // Both frames take the same width, at least enough for the button and a 9 margin, so the two
    // stacked frames stay aligned.
    const int efectos = std::max(frmEfectos->width(), cmdMsjFxAgrega->geometry().right() + 9);
    frmEfectos->resize(efectos, frmEfectos->height());
    frmSepar->resize(efectos, frmSepar->height());

    // How each control follows a window larger than the layout: the editor takes the extra
    // width and half the extra height, the preview the width and the other half; what lies
    // right of the editor keeps to the right edge, what lies below it moves down.
    using shared::Ancla;
    // Worked example: a window 200 taller than the layout gives the editing frame and the editor
    // 100 more, moves the font-file label and box down 100, moves the preview 100 and grows it
    // 100, and moves the motion button down the full 200.
    m_anclas.anclar(frmParrafos, Ancla{.crecerX = 1});
    m_anclas.anclar(frmMensaje, Ancla{.crecerX = 1, .crecerY = 0.5});
    m_anclas.anclar(txtMsjMensaje, Ancla{.crecerX = 1, .crecerY = 0.5});
    m_anclas.anclar(lblMsjArchivo, Ancla{.moverY = 0.5});
    m_anclas.anclar(txtMsjArchivo, Ancla{.moverY = 0.5});
    for (QWidget *w : {static_cast<QWidget *>(frmEfectos), static_cast<QWidget *>(frmSepar)})
        m_anclas.anclar(w, Ancla{.moverX = 1});
    for (QWidget *w :
         {static_cast<QWidget *>(lblMsjCapacidad), static_cast<QWidget *>(imgArchPondeco),
          static_cast<QWidget *>(lblArchPondeco), static_cast<QWidget *>(lblSinDiseno)})
        m_anclas.anclar(w, Ancla{.moverX = 1, .moverY = 0.5});
    m_anclas.anclar(lblColumnas, Ancla{.moverY = 0.5, .crecerX = 1});
    for (QWidget *w : {static_cast<QWidget *>(frmArchivos), static_cast<QWidget *>(lblVistaPrevia)})
        m_anclas.anclar(w, Ancla{.moverY = 0.5});
    m_anclas.anclar(vistaPrevia, Ancla{.moverY = 0.5, .crecerX = 1, .crecerY = 0.5});
    m_anclas.anclar(cmdMovimiento, Ancla{.moverX = 1, .moverY = 1});

    // Tab order follows the layout from top to bottom, from the paragraph buttons through the
    // editor and its effect and separation controls to the font list and the motion button.
    setTabOrder(cmdParNuevo, cmdParGuardar);
    setTabOrder(cmdParGuardar, cboParParrafos);
    setTabOrder(cboParParrafos, chkMsjIgnora);
    setTabOrder(chkMsjIgnora, txtMsjMensaje);
    setTabOrder(txtMsjMensaje, cboMsjFxEfectos);
    setTabOrder(cboMsjFxEfectos, cmdMsjFxAgrega);
    setTabOrder(cmdMsjFxAgrega, cmdMsjSeparMas);
    setTabOrder(cmdMsjSeparMas, cmdMsjSeparMenos);
    setTabOrder(cmdMsjSeparMenos, txtMsjArchivo);
    setTabOrder(txtMsjArchivo, filArchArchivos);
    setTabOrder(filArchArchivos, cmdMovimiento);
}

void frmPasacor::crearMenus()
{
    // Each action gets an object name and an optional shortcut; an empty key sequence leaves it
    // without one.
    const auto entrada = [this](QMenu *menu, const char *name, const QString &caption,
                                const QKeySequence &shortcut = {}) {
        auto *action = menu->addAction(caption);
        action->setObjectName(QString::fromUtf8(name));
        action->setShortcut(shortcut);
        return action;
    };
    const auto menu = [this](const char *name, const QString &caption) {
        auto *m = menuBar()->addMenu(caption);
        m->setObjectName(QString::fromUtf8(name));
        return m;
    };

    menArchivo = menu("menArchivo", QStringLiteral("&Mensaje"));
    menArchNuevo = entrada(menArchivo, "menArchNuevo", QStringLiteral("&Nuevo"),
                           QKeySequence(Qt::CTRL | Qt::Key_N));
    // Ctrl+A is taken by Abrir; eventFilter makes it win over select-all in the text boxes.
    MenArchAbrir = entrada(menArchivo, "MenArchAbrir", QStringLiteral("&Abrir"),
                           QKeySequence(Qt::CTRL | Qt::Key_A));
    menArchGuardar = entrada(menArchivo, "menArchGuardar", QStringLiteral("&Guardar"),
                             QKeySequence(Qt::CTRL | Qt::Key_G));
    menArchGuardarComo = entrada(menArchivo, "menArchGuardarComo", QStringLiteral("Guardar &Como"));
    menArchivo->addSeparator();
    menArchImagen =
        entrada(menArchivo, "menArchImagen", QStringLiteral("Guardar &imagen del mensaje..."));
    menArchAnimacion =
        entrada(menArchivo, "menArchAnimacion", QStringLiteral("Guardar ani&mación..."));
    menArchMovimiento =
        entrada(menArchivo, "menArchMovimiento", QStringLiteral("&Ver en movimiento"));

    // The object name keeps its accent.
    menConfiguracion = menu("menConfiguración", QStringLiteral("&Configuración"));
    menOpcAvanzadas =
        entrada(menConfiguracion, "menOpcAvanzadas", QStringLiteral("&Opciones Avanzadas"),
                QKeySequence(Qt::CTRL | Qt::Key_O));

    menGrabacion = menu("menGrabacion", QStringLiteral("&Grabación"));
    menGrabTotal = entrada(menGrabacion, "menGrabTotal", QStringLiteral("&Total"),
                           QKeySequence(Qt::CTRL | Qt::Key_T));
    menGrabParcial = entrada(menGrabacion, "menGrabParcial", QStringLiteral("&Parcial"),
                             QKeySequence(Qt::CTRL | Qt::Key_P));

    menTurneros = menu("menTurneros", QStringLiteral("&Turneros"));
    menTurn1 = entrada(menTurneros, "menTurn1", QStringLiteral("Turnero &1"));
    menTurn2 = entrada(menTurneros, "menTurn2", QStringLiteral("Turnero &2"));
    menTurn3 = entrada(menTurneros, "menTurn3", QStringLiteral("Turnero &3"));

    menAyuda = menu("menAyuda", QStringLiteral("&Ayuda"));
    menAyudaGeneral = entrada(menAyuda, "menAyudaGeneral", QStringLiteral("&Ayuda general"),
                              QKeySequence(Qt::CTRL | Qt::Key_H));
}

void frmPasacor::conectar()
{
    connect(cmdParNuevo, &QPushButton::clicked, this, &frmPasacor::cmdParNuevo_Click);
    connect(cmdParGuardar, &QPushButton::clicked, this, &frmPasacor::cmdParGuardar_Click);
    // A choice in the list, by mouse or keyboard, and a selection made by the program.
    connect(cboParParrafos, &QComboBox::activated, this, &frmPasacor::cboParParrafos_Click);
    // mostrarParrafos blocks this box's signals when the program sets the index, so only user
    // choices reach the slot.
    connect(cboParParrafos, &QComboBox::currentIndexChanged, this,
            &frmPasacor::cboParParrafos_Click);
    connect(filArchArchivos, &shared::FileListBox::fileChosen, this,
            &frmPasacor::filArchArchivos_Click);
    connect(cmdMsjSeparMas, &QPushButton::clicked, this, &frmPasacor::cmdMsjSeparMas_Click);
    connect(cmdMsjSeparMenos, &QPushButton::clicked, this, &frmPasacor::cmdMsjSeparMenos_Click);
    connect(cmdMsjFxAgrega, &QPushButton::clicked, this, &frmPasacor::cmdMsjFxAgrega_Click);
    connect(txtMsjMensaje, &QTextEdit::textChanged, this, &frmPasacor::txtMsjMensaje_Change);
    // The check box writes straight to the document; mostrarBorrador blocks it while showing a
    // loaded paragraph so that loading does not write the value back.
    connect(chkMsjIgnora, &QCheckBox::toggled, m_documento, &Documento::setIgnorar);
    // Moving the caret only marks the cell it lies in on the preview; it does not redraw the
    // preview.
    connect(txtMsjMensaje, &QTextEdit::cursorPositionChanged, this, &frmPasacor::programarCaret);
    connect(m_frmAvanzadas, &recording::frmAvanzadas::espacioCambiado, m_documento,
            &Documento::setEspacio);
    connect(m_frmAvanzadas, &recording::frmAvanzadas::unidosCambiado, m_documento,
            &Documento::setUnidos);

    // The controls follow the document.
    connect(m_documento, &Documento::estadoCambiado, this, &frmPasacor::aplicarEstado);
    connect(m_documento, &Documento::parrafosCambiados, this, &frmPasacor::mostrarParrafos);
    connect(m_documento, &Documento::editorCargado, this, &frmPasacor::cargarEditor);
    connect(m_documento, &Documento::borradorCambiado, this, &frmPasacor::mostrarBorrador);
    connect(m_documento, &Documento::fuenteCambiada, this, &frmPasacor::cambioDeFuente);
    connect(m_documento, &Documento::capacidadCambiada, this, &frmPasacor::mostrarCapacidad);
    connect(m_documento, &Documento::nombreCambiado, this,
            [this] { txtNomMensaje->setText(m_documento->nombre()); });
    // The document's option values are pushed back into the advanced options window, so both show
    // the same spacing and joining.
    connect(m_documento, &Documento::opcionesCambiadas, this, [this] {
        m_frmAvanzadas->setEspacio(m_documento->espacioTexto());
        m_frmAvanzadas->setUnidos(m_documento->unidos());
    });
    // The preview and the columns left follow the editor and the message.
    connect(m_documento, &Documento::mensajeCambiado, this, &frmPasacor::programarVista);
    // The first words under the list and in its tooltips follow each change of the saved
    // paragraphs.
    connect(m_documento, &Documento::mensajeCambiado, this, &frmPasacor::mostrarComienzos);
    connect(m_documento, &Documento::opcionesCambiadas, this, &frmPasacor::programarVista);
    // "Ver en movimiento" follows what the message sends.
    connect(m_documento, &Documento::mensajeCambiado, this, [this] {
        // The check keeps signals that arrive before Form_Load has made the motion window from
        // reaching it.
        if (m_frmMovimiento)
            m_frmMovimiento->mensajeCambiado();
    });

    connect(menArchNuevo, &QAction::triggered, this, &frmPasacor::menArchNuevo_Click);
    connect(MenArchAbrir, &QAction::triggered, this, &frmPasacor::MenArchAbrir_Click);
    connect(menArchGuardar, &QAction::triggered, this, &frmPasacor::menArchGuardar_Click);
    connect(menArchGuardarComo, &QAction::triggered, this, &frmPasacor::menArchGuardarComo_Click);
    connect(menArchImagen, &QAction::triggered, this, &frmPasacor::menArchImagen_Click);
    connect(menArchAnimacion, &QAction::triggered, this, &frmPasacor::menArchAnimacion_Click);
    connect(menArchMovimiento, &QAction::triggered, this, &frmPasacor::menArchMovimiento_Click);
    connect(cmdMovimiento, &QPushButton::clicked, this, &frmPasacor::menArchMovimiento_Click);
    connect(menOpcAvanzadas, &QAction::triggered, this, &frmPasacor::menOpcAvanzadas_Click);
    connect(menAyudaGeneral, &QAction::triggered, this, &frmPasacor::menAyudaGeneral_Click);
    connect(menGrabTotal, &QAction::triggered, this, &frmPasacor::menGrabTotal_Click);
    connect(menGrabParcial, &QAction::triggered, this, &frmPasacor::menGrabParcial_Click);
    connect(menTurn1, &QAction::triggered, this, &frmPasacor::menTurn1_Click);
    connect(menTurn2, &QAction::triggered, this, &frmPasacor::menTurn2_Click);
    connect(menTurn3, &QAction::triggered, this, &frmPasacor::menTurn3_Click);

    // The two text boxes are filtered for shortcut keys, cliente for its resizes; see eventFilter.
    txtMsjMensaje->installEventFilter(this);
    txtMsjArchivo->installEventFilter(this);
    cliente->installEventFilter(this);
}

void frmPasacor::Form_Load()
{
    shared::cargarMarca(imgArchPondeco, lblArchPondeco, m_carpetaTrabajo);

    // Entries are added in sign::efectos() order, so the box's index is the index into that list
    // that cmdMsjFxAgrega_Click uses.
    for (const sign::Efecto &efecto : sign::efectos())
        cboMsjFxEfectos->addItem(efecto.entrada());
    // No effect chosen at first: "Agregar" then asks for one.
    cboMsjFxEfectos->setCurrentIndex(-1);

    // The font list shows only .ffg files of the document's font folder.
    filArchArchivos->setFolder(m_documento->FontFolder(), {QStringLiteral("*.ffg")});
    // The file dialog works on the document's message folder; its signals lead to AbrirMensaje and
    // guardarDesdeDialogo.
    m_frmArchivo = new frmArchivo(this, m_documento->MessageFolder());
    connect(m_frmArchivo, &frmArchivo::cerrado, this, [this] { activateWindow(); });
    connect(m_frmArchivo, &frmArchivo::abrir, this, &frmPasacor::AbrirMensaje);
    connect(m_frmArchivo, &frmArchivo::guardar, this, &frmPasacor::guardarDesdeDialogo);
    m_exportacion = new Exportacion(*m_documento, m_carpetaTrabajo, this);
    // The motion window asks the document for what fits on the sign each time it works its pass
    // out, not once here.
    m_frmMovimiento = new frmMovimiento([this] { return m_documento->datosQueCaben(); }, this);
    // The saved animation uses the width the motion window shows, with that window as the dialog's
    // parent.
    connect(m_frmMovimiento, &frmMovimiento::guardarPedido, this,
            [this] { m_exportacion->pedirAnimacion(m_frmMovimiento, m_frmMovimiento->ancho()); });

    // The serial control gets its settings before the ports are probed.
    m_grabacion = new MenuGrabacion(m_carpetaTrabajo, this);
    // The recording status window comes from the recording menu, so this connection can only be
    // made after m_grabacion exists.
    connect(estadoGrabacion(), &recording::frmGraba::cerrado, this, &frmPasacor::devolverPrincipal);

    // No paragraph yet: every editing control out of use.
    aplicarEstado();

    // With no port found the user is told and m_puedeContinuar is cleared; ports left out for
    // permission are named in the message.
    if (m_frmAvanzadas->FindPorts() > 0) {
        m_frmAvanzadas->seleccionarUltimoPuerto();
    } else {
        // A port left out for lack of permission is the usual reason on a new installation.
        const QString permiso =
            m_frmAvanzadas->puertosSinPermiso().isEmpty()
                ? QString()
                : QStringLiteral("\n\nNo tiene permiso para usar ") +
                      m_frmAvanzadas->puertosSinPermiso().join(QStringLiteral(", ")) +
                      QStringLiteral(": agregue su usuario al grupo dialout y vuelva a iniciar "
                                     "la sesión.");
        MsgBox(this, QStringLiteral("No se encontraron puertos COM en el sistema.") +
                         QLatin1Char('\n') + QStringLiteral("El programa no puede continuar.") +
                         permiso);
        m_puedeContinuar = false;
    }
    // Seeded with the current text so that the first textChanged that does not change the text is
    // not taken as an edit.
    m_textoEditor = textoEditor();
    aplicarColores();
    cambioDeFuente();
}

recording::frmGraba *frmPasacor::estadoGrabacion() const
{
    return m_grabacion->estado();
}

recording::Grabador *frmPasacor::grabador() const
{
    return m_grabacion->grabador();
}

// The editor's text as typed, a no-break space kept as it is (the plain-text view of the
// editor would turn it into a space); lines end in LF.
QString frmPasacor::textoEditor() const
{
    // toRawText keeps the editor's own paragraph and line separators, which the next two lines
    // turn into LF one character for one, so positions in this text match the editor's.
    QString text = txtMsjMensaje->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

bool frmPasacor::enUso() const
{
    // The window is in use only when enabled and no modal box is open over the application.
    return isEnabled() && QApplication::activeModalWidget() == nullptr;
}

bool frmPasacor::Confirmar(QWidget *parent, const QString &prompt, const QString &title)
{
    // Any answer other than No counts as confirmation, not only Yes.
    return MsgBox(parent, prompt, MsgBoxButtons::YesNo, title) != MsgBoxResult::No;
}

QString frmPasacor::puerto() const
{
    return m_frmAvanzadas->puertoTexto();
}

bool frmPasacor::mostrar(const Respuesta &respuesta)
{
    // Each warning gets its own box, in the order given, before the result is returned.
    for (const QString &aviso : respuesta.avisos)
        MsgBox(this, aviso);
    return respuesta.hecho;
}

bool frmPasacor::guardarParrafo()
{
    // The document decides whether the paragraph can be stored; this only shows its warnings.
    const bool hecho = mostrar(m_documento->guardarParrafo());
    enfocarSinTexto();
    return hecho;
}

void frmPasacor::enfocarSinTexto()
{
    // Focus moves to the editor only while the paragraph being edited has no text, inviting
    // typing.
    if (m_documento->borrador().text.isEmpty())
        txtMsjMensaje->setFocus();
}

void frmPasacor::aplicarEstado()
{
    // One EstadoEdicion from the document decides every control's enabled state, so the controls
    // cannot disagree with it.
    const EstadoEdicion &estado = m_documento->estado();
    for (QWidget *w : std::initializer_list<QWidget *>{txtMsjMensaje, frmEfectos, frmSepar,
                                                       frmArchivos, chkMsjIgnora, cmdParGuardar})
        w->setEnabled(estado.edicion);
    menGrabParcial->setEnabled(estado.edicion);
    cmdParNuevo->setEnabled(estado.nuevoParrafo);
    cboParParrafos->setEnabled(estado.listaParrafos);
    menGrabTotal->setEnabled(estado.grabarTotal);
    menArchGuardarComo->setEnabled(estado.guardarComo);
    menArchGuardar->setEnabled(estado.guardar);
}

void frmPasacor::mostrarParrafos()
{
    // Blocked so that refilling or reselecting the list does not run cboParParrafos_Click.
    const QSignalBlocker bloqueo(cboParParrafos);
    const int n = m_documento->ParagraphCount();
    // The list is rebuilt only when the count changed; its entries are the numbers 1 to n.
    if (cboParParrafos->count() != n) {
        cboParParrafos->clear();
        for (int k = 1; k <= n; ++k)
            cboParParrafos->addItem(QString::number(k));
    }
    // parrafoEnEditor is 1-based; with no paragraph in the editor it gives 0 and the index -1
    // leaves no entry selected.
    cboParParrafos->setCurrentIndex(m_documento->parrafoEnEditor() - 1);
    mostrarComienzos();
}

void frmPasacor::mostrarComienzos()
{
    const QList<ParagraphRecord> &parrafos = m_documento->Paragraphs();
    const auto comienzo = [](const ParagraphRecord &p) {
        // At most 60 characters' worth of first words, as primerasPalabras is asked; an empty
        // result means the paragraph has no saved text.
        const QString palabras = primerasPalabras(p.text, 60);
        return palabras.isEmpty() ? QStringLiteral("(sin texto guardado)") : palabras;
    };
    // Both limits apply: the list and the paragraph records can differ in size while they are
    // being refreshed.
    for (int i = 0; i < cboParParrafos->count() && i < parrafos.size(); ++i)
        cboParParrafos->setItemData(i, comienzo(parrafos[i]), Qt::ToolTipRole);
    const int k = m_documento->parrafoEnEditor();
    // Out of range, including 0 for no paragraph, the label and its tooltip are cleared.
    if (k < 1 || k > parrafos.size()) {
        lblParTexto->clear();
        lblParTexto->setToolTip({});
        return;
    }
    const QString texto = QStringLiteral("Párrafo %1: %2").arg(k).arg(comienzo(parrafos[k - 1]));
    // The label shows as much as its width allows; the tooltip keeps the whole text.
    lblParTexto->setText(
        lblParTexto->fontMetrics().elidedText(texto, Qt::ElideRight, lblParTexto->width()));
    lblParTexto->setToolTip(texto);
}

// The editor shows the paragraph anew: its text replaces the editor's whole text, as a
// paragraph chosen in the list does.
void frmPasacor::cargarEditor()
{
    // setPlainText emits textChanged, so txtMsjMensaje_Change passes the loaded text back to the
    // document unless it equals the last text seen; it also clears the editor's undo history.
    txtMsjMensaje->setPlainText(aSaltosEditor(m_documento->borrador().text));
}

void frmPasacor::mostrarBorrador()
{
    const ParagraphRecord &p = m_documento->borrador();
    txtMsjArchivo->setText(p.fontFile);
    txtMsjSeparSepar->setText(QString::number(p.separation));
    {
        const QSignalBlocker bloqueo(chkMsjIgnora);
        // Blocked so that showing the stored flag does not call Documento::setIgnorar.
        chkMsjIgnora->setChecked(p.ignore);
    }
    // The preview follows the draft's font, separation and ignore flag.
    programarVista();
}

void frmPasacor::mostrarCapacidad()
{
    const Capacidad &shown = m_documento->capacidadMostrada();
    lblMsjCapacidad->setText(shown.texto);
    QFont font = lblMsjCapacidad->font();
    // Bold marks an exceeded capacity; aplicarColores then paints it red.
    font.setBold(shown.excedida);
    lblMsjCapacidad->setFont(font);
    aplicarColores();
}

void frmPasacor::mostrarColumnas(const Capacidad &columnas)
{
    lblColumnas->setText(columnas.texto);
    // Kept for aplicarColores, which repaints the columns line whenever the palette changes.
    m_columnasExcedidas = columnas.excedida;
    aplicarColores();
}

// The specified colours in a light palette; in a dark one, readable equivalents of them.
void frmPasacor::aplicarColores()
{
    const QPalette base = palette();
    // Each colour is made legible against the window's palette before it is applied as the label's
    // text colour.
    const auto pintar = [&base](QLabel *label, const QColor &color) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, shared::colorLegible(color, base));
        label->setPalette(p);
    };
    pintar(lblMsjCapacidad, m_documento->CapacityExceeded() ? QColor(255, 0, 0) : QColor(0, 0, 0));
    pintar(lblColumnas, m_columnasExcedidas ? QColor(255, 0, 0) : QColor(0, 0, 0));
    pintar(lblSinDiseno, ResaltadorEfectos::colorMarca());
    // The highlighter's colours follow the same palette.
    if (m_resaltador)
        m_resaltador->setPaleta(base);
}

bool frmPasacor::dejarParrafo()
{
    // An empty question means there is nothing to lose and the paragraph may be left at once.
    const QString pregunta = m_documento->preguntaAlDejarParrafo();
    if (pregunta.isEmpty())
        return true;
    switch (MsgBox(this, pregunta, MsgBoxButtons::YesNoCancel)) {
    case MsgBoxResult::Yes:
        // Yes leaves the paragraph only when storing it worked; a refused paragraph keeps the user
        // where they are.
        return guardarParrafo();
    case MsgBoxResult::No:
        return true;
    default:
        // Cancel, or a box closed without an answer, stays on the paragraph.
        return false;
    }
}

void frmPasacor::cmdParNuevo_Click()
{
    if (!dejarParrafo())
        return;
    // The editor gets the focus only when the document made the new paragraph.
    if (mostrar(m_documento->nuevoParrafo()))
        txtMsjMensaje->setFocus();
}

void frmPasacor::cmdParGuardar_Click()
{
    guardarParrafo();
}

// Choosing the paragraph the editor already shows changes nothing: the editor keeps what was
// typed. Choosing another asks first when the editor holds changes; staying puts the list back.
void frmPasacor::cboParParrafos_Click()
{
    // The entries are the numbers 1 to n, so the text is the paragraph number; with nothing
    // selected toInt gives 0 and the choice is ignored.
    const int elegido = cboParParrafos->currentText().toInt();
    if (elegido < 1 || elegido > m_documento->ParagraphCount() ||
        elegido == m_documento->parrafoEnEditor())
        return;
    if (!dejarParrafo()) {
        const QSignalBlocker bloqueo(cboParParrafos);
        // Put back with signals blocked, so that restoring the entry does not ask again.
        cboParParrafos->setCurrentIndex(m_documento->parrafoEnEditor() - 1);
        return;
    }
    m_documento->elegirParrafo(elegido);
}

void frmPasacor::filArchArchivos_Click(const QString &nombre)
{
    mostrar(m_documento->elegirFuente(nombre));
}

void frmPasacor::cmdMsjSeparMas_Click()
{
    m_documento->cambiarSeparacion(1);
}

void frmPasacor::cmdMsjSeparMenos_Click()
{
    m_documento->cambiarSeparacion(-1);
}

void frmPasacor::cmdMsjFxAgrega_Click()
{
    const int index = cboMsjFxEfectos->currentIndex();
    // Index -1 means no effect was chosen.
    if (index < 0 || std::size_t(index) >= sign::efectos().size()) {
        MsgBox(this, QStringLiteral("Debe seleccionar un efecto de la lista."));
        return;
    }
    // The code goes in at the caret, or before a selection, which stays as it was. The whole
    // text is replaced in one edit, which the editor can undo.
    const int position = txtMsjMensaje->textCursor().selectionStart();
    const QString code = sign::efectos()[std::size_t(index)].codigo();
    QTextCursor cursor(txtMsjMensaje->document());
    cursor.select(QTextCursor::Document);
    // Replacing the whole document through one cursor makes the insertion a single undoable step.
    // Example: an effect code of 3 characters put in with the caret at 2 leaves the caret at 5,
    // just after the code.
    cursor.insertText(InsertarEfecto(code, textoEditor(), position));
    cursor.setPosition(position + int(code.size()));
    txtMsjMensaje->setTextCursor(cursor);
    txtMsjMensaje->setFocus();
}

// The editor's formats change as it is coloured; only a change of its text is an edit.
void frmPasacor::txtMsjMensaje_Change()
{
    const QString text = textoEditor();
    if (text == m_textoEditor)
        return;
    m_textoEditor = text;
    // The document gets the text with its line breaks in message form, not the editor's LF.
    m_documento->setTexto(aSaltosMensaje(text));
    // After every change of its text the editor has the focus, as after typing.
    if (txtMsjMensaje->isEnabled())
        txtMsjMensaje->setFocus();
    // The preview follows the text even when the document signals nothing.
    programarVista();
}

void frmPasacor::cambioDeFuente()
{
    // With no font chosen yet, no character is marked as missing.
    m_resaltador->setFuente(m_documento->fuenteElegida() ? &m_documento->fuenteEditor() : nullptr);
    programarVista();
}

void frmPasacor::programarVista()
{
    // Many changes before the queued call runs lead to one preview update; the flag is cleared
    // when it runs.
    if (m_vistaPendiente)
        return;
    m_vistaPendiente = true;
    QMetaObject::invokeMethod(this, &frmPasacor::actualizarVistaPrevia, Qt::QueuedConnection);
}

void frmPasacor::programarCaret()
{
    // A pending preview update also places the caret, so no separate call is queued then.
    if (m_caretPendiente || m_vistaPendiente)
        return;
    m_caretPendiente = true;
    QMetaObject::invokeMethod(this, &frmPasacor::mostrarCaret, Qt::QueuedConnection);
}

void frmPasacor::actualizarVistaPrevia()
{
    // Cleared first, so that a change made during this update queues another.
    m_vistaPendiente = false;
    const Vista vista = m_documento->vistaEditor();
    vistaPrevia->mostrar(vista.plan);
    // The new plan can move the caret's cell, so the caret is placed again here.
    mostrarCaret();
    // The columns line counts the message with the editor's paragraph at the width the preview has
    // just worked out.
    mostrarColumnas(m_documento->columnasConEditor(vista.unidades));

    lblVistaPrevia->setText(
        QStringLiteral("Vista previa del párrafo: %1 columnas").arg(vista.unidades));
    QStringList lista;
    // Each character with no glyph is listed once per entry in sinDiseno, separated by spaces.
    for (const QChar c : vista.sinDiseno)
        lista << QString(c);
    lblSinDiseno->setText(lista.isEmpty() ? QString()
                                          : QStringLiteral("Sin diseño en la fuente: ") +
                                                lista.join(QLatin1Char(' ')));
}

void frmPasacor::mostrarCaret()
{
    m_caretPendiente = false;
    // The editor's caret position is turned into a position in the last text seen, then into the
    // preview cell that shows it.
    const qsizetype posicion =
        posicionEnTexto(m_textoEditor, txtMsjMensaje->textCursor().position());
    vistaPrevia->verCelda(celdaDelCaret(vistaPrevia->plan(), posicion));
}

void frmPasacor::menArchImagen_Click()
{
    m_exportacion->pedirImagen();
}

void frmPasacor::menArchMovimiento_Click()
{
    // Showing the window works its pass out again when the message changed while it was hidden
    // (frmMovimiento::showEvent).
    m_frmMovimiento->show();
    m_frmMovimiento->raise();
    m_frmMovimiento->activateWindow();
}

void frmPasacor::menArchAnimacion_Click()
{
    // The animation from the menu uses the motion window's last chosen width, even while that
    // window is hidden.
    m_exportacion->pedirAnimacion(this, m_frmMovimiento->ancho());
}

void frmPasacor::menArchNuevo_Click()
{
    // The question comes only with unsaved changes; without them a new message starts at once.
    if (m_documento->cambiosSinGuardar() &&
        !Confirmar(this, preguntaPerderCambios(), QStringLiteral("Mensaje nuevo")))
        return;
    m_documento->nuevoMensaje();
    cmdParNuevo->setFocus();
}

void frmPasacor::MenArchAbrir_Click()
{
    if (m_documento->cambiosSinGuardar() &&
        !Confirmar(this, preguntaPerderCambios(), QStringLiteral("Abrir mensaje")))
        return;
    // The dialog is not modal-blocking here; its abrir signal leads to AbrirMensaje.
    m_frmArchivo->mostrarAbrir();
}

void frmPasacor::menArchGuardar_Click()
{
    mostrar(m_documento->guardar());
    enfocarSinTexto();
}

void frmPasacor::menArchGuardarComo_Click()
{
    // The dialog's guardar signal leads to guardarDesdeDialogo.
    m_frmArchivo->mostrarGuardar(m_documento->nombre());
}

void frmPasacor::menOpcAvanzadas_Click()
{
    m_frmAvanzadas->mostrar();
}

void frmPasacor::menAyudaGeneral_Click()
{
    shared::abrirAyuda(this, m_carpetaTrabajo, QStringLiteral("ayuda/pasacor.html"));
}

void frmPasacor::menGrabTotal_Click()
{
    // A refused request carries no plan and its reasons in avisos.
    const PedidoGrabacion pedido = m_documento->grabacionTotal();
    // Refused for capacity: the line that says how many columns are over, and which
    // paragraphs take most, is in view beside the message.
    if (!pedido.plan && m_documento->CapacityExceeded()) {
        // Run at once rather than queued, so the columns line is up to date before it is brought
        // into view.
        actualizarVistaPrevia();
        // Its beginning, as much of it as the window shows.
        const QPoint sitio = lblColumnas->mapTo(cliente, QPoint(0, 0));
        const QSize vista = desplazable->viewport()->size() - QSize(20, 20);
        const int ancho = std::min(lblColumnas->width(), vista.width()) / 2;
        const int alto = std::min(lblColumnas->height(), vista.height()) / 2;
        desplazable->ensureVisible(sitio.x() + ancho, sitio.y() + alto, ancho + 10, alto + 10);
        // The box opens beside the line, not over it.
        for (const QString &aviso : pedido.avisos)
            shared::MsgBoxDejandoVer(this, aviso, lblColumnas);
        enfocarSinTexto();
        return;
    }
    // The recording goes to the port chosen in the advanced options.
    m_grabacion->grabar(pedido, puerto());
    enfocarSinTexto();
}

void frmPasacor::menGrabParcial_Click()
{
    // selectedText marks line breaks with the paragraph and line separators, turned into LF as
    // textoEditor does.
    QString seleccion = txtMsjMensaje->textCursor().selectedText();
    seleccion.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    seleccion.replace(QChar::LineSeparator, QLatin1Char('\n'));
    // The focus moves only when the recording was not started.
    if (!m_grabacion->grabar(m_documento->grabacionParcial(aSaltosMensaje(seleccion)), puerto()))
        enfocarSinTexto();
}

void frmPasacor::menTurn1_Click()
{
    // The three turnero entries differ only in the number they pass.
    m_grabacion->turnero(1, puerto());
}

void frmPasacor::menTurn2_Click()
{
    m_grabacion->turnero(2, puerto());
}

void frmPasacor::menTurn3_Click()
{
    m_grabacion->turnero(3, puerto());
}

// After the status window's Cerrar: the editor gets the focus when it can take it.
void frmPasacor::devolverPrincipal()
{
    activateWindow();
    // Both checks: a disabled or hidden editor cannot take the focus.
    if (txtMsjMensaje->isEnabled() && txtMsjMensaje->isVisible())
        txtMsjMensaje->setFocus();
}

bool frmPasacor::AbrirMensaje(const QString &path, const QString &nombre)
{
    const Respuesta respuesta = m_documento->abrir(path, nombre);
    mostrar(respuesta);
    // The editor gets the focus only after a successful open, and only when it is in use.
    if (respuesta.hecho && txtMsjMensaje->isEnabled())
        txtMsjMensaje->setFocus();
    return respuesta.hecho;
}

// The paragraph in the editor is stored first; the dialog closes before the file is written.
void frmPasacor::guardarDesdeDialogo(const QString &path, const QString &nombre)
{
    // Stored first, so that the file written includes the paragraph the editor shows.
    guardarParrafo();
    m_frmArchivo->cmdCancelar_Click();
    mostrar(m_documento->escribir(path, nombre));
}

bool frmPasacor::GuardarMensaje(const QString &path)
{
    // Writes under the given path with the document's current name.
    return mostrar(m_documento->escribir(path));
}

// With nothing unsaved, the program's own question. With changes, the user chooses to save
// them first (a message with no name yet opens the save dialog and stays open), to discard
// them, or to stay.
void frmPasacor::closeEvent(QCloseEvent *event)
{
    if (!m_documento->cambiosSinGuardar()) {
        if (MsgBox(this, QStringLiteral("Desea salir del programa?"), MsgBoxButtons::YesNo,
                   QStringLiteral("Salir de la aplicación?")) == MsgBoxResult::No) {
            event->ignore();
            return;
        }
    } else {
        switch (MsgBox(this, preguntaGuardarMensaje(), MsgBoxButtons::SaveDiscardCancel)) {
        case MsgBoxResult::Save:
            // The message has no name yet: the save dialog opens and the window stays.
            if (!m_documento->estado().guardar) {
                event->ignore();
                m_frmArchivo->mostrarGuardar(m_documento->nombre());
                return;
            }
            menArchGuardar_Click();
            // A save that failed, or a paragraph whose checks refused it, keeps the window.
            if (m_documento->cambiosSinGuardar()) {
                event->ignore();
                return;
            }
            break;
        case MsgBoxResult::Discard:
            break;
        default:
            event->ignore();
            return;
        }
    }
    // Every helper window is hidden before the close is accepted.
    m_frmArchivo->hide();
    m_frmAvanzadas->hide();
    estadoGrabacion()->hide();
    m_frmMovimiento->hide();
    event->accept();
}

// A font may have been changed in the editor meanwhile: it is read again when the window
// comes back.
void frmPasacor::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // The check keeps palette changes that arrive before the controls exist from reaching
    // aplicarColores.
    if (event->type() == QEvent::PaletteChange && lblColumnas)
        aplicarColores();
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_frmMovimiento) {
        // Each time the window becomes active the font is read again; the motion window is told
        // too and recomputes when shown.
        m_documento->releerFuente();
        m_frmMovimiento->mensajeCambiado();
    }
}

// The menu shortcuts win over the text boxes' own keys: Ctrl+A opens a message rather than
// selecting the text.
bool frmPasacor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cliente && event->type() == QEvent::Resize)
        m_anclas.ajustar(cliente->size() - cliente->minimumSize());
    if ((watched == txtMsjMensaje || watched == txtMsjArchivo) &&
        event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QKeySequence pressed(key->keyCombination());
        // Only these actions with shortcuts are claimed; other keys still reach the text boxes.
        for (const QAction *action : {menArchNuevo, MenArchAbrir, menArchGuardar, menOpcAvanzadas,
                                      menGrabTotal, menGrabParcial, menAyudaGeneral}) {
            // Returning true keeps the ShortcutOverride from the text box, so it does not take the
            // key and the menu shortcut fires.
            if (action->shortcut() == pressed)
                return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace message
