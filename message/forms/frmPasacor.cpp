#include "message/forms/frmPasacor.h"

#include "message/core/Grabaciones.h"
#include "message/core/Planes.h"
#include "message/core/Vista.h"
#include "message/core/mdlArchivos.h"
#include "message/forms/ResaltadorEfectos.h"
#include "message/forms/VistaPrevia.h"
#include "message/forms/frmArchivo.h"
#include "message/forms/frmMovimiento.h"
#include "recording/core/Grabador.h"
#include "recording/core/Turnero.h"
#include "recording/forms/frmAvanzadas.h"
#include "recording/forms/frmGraba.h"
#include "shared/core/Archivos.h"
#include "shared/forms/Banner.h"
#include "shared/forms/Brand.h"
#include "shared/forms/Controles.h"
#include "shared/forms/FileListBox.h"
#include "shared/forms/MsgBox.h"
#include "shared/forms/Paleta.h"
#include "shared/render/Animacion.h"
#include "sign/core/Efectos.h"
#include "sign/core/Reproduccion.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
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

const QString kTitulo = QStringLiteral("Pasacor");
// The two top frames are a little taller than drawn, so that the three lines of the ignore
// check box fit in this font; what lies below moves down as much.
constexpr int kMarcosAltos = 105;
// The editing frame has one more line, under the capacity: the columns left on the sign.
constexpr int kLineaColumnas = 180;
constexpr int kDebajo = kMarcosAltos + kLineaColumnas;
// Below the composing controls: the characters without a glyph and the dot preview.
constexpr int kVistaPrevia = 6825 + kDebajo;
constexpr int kAltoVistaPrevia = 1500;
// Under the preview, a row for the button that shows the message in motion.
constexpr int kFilaMovimiento = 450;
const QString kPerderCambios = QStringLiteral("Se perderán los cambios hechos al párrafo actual.") +
                               QLatin1Char('\n') + QStringLiteral("Desea continuar?");

QString primeraMayuscula(const QString &texto)
{
    return texto.isEmpty() ? texto : texto.first(1).toUpper() + texto.mid(1);
}

QGroupBox *marco(QWidget *parent, const char *name, const QString &caption, int left, int top,
                 int width, int height, const QString &tooltip = {})
{
    auto *frame = control<QGroupBox>(parent, name, left, top, width, height, tooltip);
    frame->setTitle(caption);
    return frame;
}

QLineEdit *soloLectura(QWidget *parent, const char *name, int left, int top, int width, int height,
                       const QString &tooltip = {})
{
    auto *box = control<QLineEdit>(parent, name, left, top, width, height, tooltip);
    box->setReadOnly(true);
    return box;
}

} // namespace

frmPasacor::frmPasacor(const QString &carpetaTrabajo, QWidget *parent)
    : QMainWindow(parent), m_carpetaTrabajo(carpetaTrabajo)
{
    shared::setProgramTitle(kTitulo);
    setObjectName(QStringLiteral("frmPasacor"));
    setWindowTitle(QStringLiteral("Pasacor de Mensajes"));
    crearControles();
    crearMenus();
    m_frmAvanzadas = new recording::frmAvanzadas(m_carpetaTrabajo, this);
    conectar();
    Form_Load();
}

frmPasacor::~frmPasacor() = default;

void frmPasacor::crearControles()
{
    cliente = new QWidget(this);
    cliente->setObjectName(QStringLiteral("cliente"));
    // The layout is the smallest size; a larger window gives the editor and the preview the room.
    cliente->setMinimumSize(shared::tw(8520),
                            shared::tw(kVistaPrevia + kAltoVistaPrevia + kFilaMovimiento));
    cliente->setStyleSheet(shared::estiloMarcos());
    setCentralWidget(cliente);

    Image1 = control<QLabel>(cliente, "Image1", 120, 120, 7710, 795);
    Image1->setPixmap(
        shared::bannerPixmap(QStringLiteral("PASACOR"), Image1->width(), Image1->height()));
    Image1->setAccessibleName(windowTitle());

    frmNomMensaje = marco(cliente, "frmNomMensaje", QStringLiteral("Nombre de Mensaje"), 120, 960,
                          2415, 735 + kMarcosAltos);
    txtNomMensaje = soloLectura(frmNomMensaje, "txtNomMensaje", 120, 240, 2175, 375);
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
    chkMsjIgnora->setAccessibleName(ignora);

    frmMensaje = marco(cliente, "frmMensaje", QStringLiteral("Edición de Mensaje"), 120,
                       1800 + kMarcosAltos, 8295, 2655 + kLineaColumnas);
    txtMsjMensaje = control<QTextEdit>(frmMensaje, "txtMsjMensaje", 120, 240, 4095, 1575);
    txtMsjMensaje->setAcceptRichText(false);
    txtMsjMensaje->setTabChangesFocus(true);
    txtMsjMensaje->setAccessibleName(QStringLiteral("Texto del párrafo"));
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
    txtMsjSeparSepar->setAlignment(Qt::AlignCenter);
    txtMsjSeparSepar->setText(QString::number(DefaultSeparation));
    txtMsjSeparSepar->setFocusPolicy(Qt::NoFocus);
    cmdMsjSeparMas = boton(frmSepar, "cmdMsjSeparMas", QStringLiteral("+"), 1200, 240, 375, 375,
                           QStringLiteral("Aumenta la separación."));
    cmdMsjSeparMenos = boton(frmSepar, "cmdMsjSeparMenos", QStringLiteral("-"), 1560, 240, 375, 375,
                             QStringLiteral("Disminuye la separación."));

    lblMsjCapacidad = control<QLabel>(frmMensaje, "lblMsjCapacidad", 4440, 2160, 2055, 255);
    lblMsjCapacidad->setText(capacidadInicial());
    lblColumnas = control<QLabel>(
        frmMensaje, "lblColumnas", 4440, 2160 + 255, 3735, 255,
        QStringLiteral("Las columnas del mensaje con el párrafo tal como está en el editor."));
    lblColumnas->setTextFormat(Qt::PlainText);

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
    cmdMovimiento->move(vistaPrevia->geometry().right() + 1 - cmdMovimiento->width(),
                        cmdMovimiento->y());
    cmdParGuardar->move(cmdParNuevo->geometry().right() + 7, cmdParGuardar->y());
    QRect lista = cboParParrafos->geometry();
    lista.setLeft(std::max(lista.left(), cmdParGuardar->geometry().right() + 4));
    cboParParrafos->setGeometry(lista);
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
    cmdMsjFxAgrega->move(cboMsjFxEfectos->geometry().right() + 7, cmdMsjFxAgrega->y());
    const int efectos = std::max(frmEfectos->width(), cmdMsjFxAgrega->geometry().right() + 9);
    frmEfectos->resize(efectos, frmEfectos->height());
    frmSepar->resize(efectos, frmSepar->height());

    // How each control follows a window larger than the layout: the editor takes the extra
    // width and half the extra height, the preview the width and the other half; what lies
    // right of the editor keeps to the right edge, what lies below it moves down.
    using shared::Ancla;
    m_anclas.anclar(frmParrafos, Ancla{.crecerX = 1});
    m_anclas.anclar(frmMensaje, Ancla{.crecerX = 1, .crecerY = 0.5});
    m_anclas.anclar(txtMsjMensaje, Ancla{.crecerX = 1, .crecerY = 0.5});
    m_anclas.anclar(lblMsjArchivo, Ancla{.moverY = 0.5});
    m_anclas.anclar(txtMsjArchivo, Ancla{.moverY = 0.5});
    for (QWidget *w : {static_cast<QWidget *>(frmEfectos), static_cast<QWidget *>(frmSepar)})
        m_anclas.anclar(w, Ancla{.moverX = 1});
    for (QWidget *w :
         {static_cast<QWidget *>(lblMsjCapacidad), static_cast<QWidget *>(lblColumnas),
          static_cast<QWidget *>(imgArchPondeco), static_cast<QWidget *>(lblArchPondeco),
          static_cast<QWidget *>(lblSinDiseno)})
        m_anclas.anclar(w, Ancla{.moverX = 1, .moverY = 0.5});
    for (QWidget *w : {static_cast<QWidget *>(frmArchivos), static_cast<QWidget *>(lblVistaPrevia)})
        m_anclas.anclar(w, Ancla{.moverY = 0.5});
    m_anclas.anclar(vistaPrevia, Ancla{.moverY = 0.5, .crecerX = 1, .crecerY = 0.5});
    m_anclas.anclar(cmdMovimiento, Ancla{.moverX = 1, .moverY = 1});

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
    connect(cboParParrafos, &QComboBox::currentIndexChanged, this,
            &frmPasacor::cboParParrafos_Click);
    connect(filArchArchivos, &shared::FileListBox::fileChosen, this,
            &frmPasacor::filArchArchivos_Click);
    connect(cmdMsjSeparMas, &QPushButton::clicked, this, &frmPasacor::cmdMsjSeparMas_Click);
    connect(cmdMsjSeparMenos, &QPushButton::clicked, this, &frmPasacor::cmdMsjSeparMenos_Click);
    connect(cmdMsjFxAgrega, &QPushButton::clicked, this, &frmPasacor::cmdMsjFxAgrega_Click);
    connect(txtMsjMensaje, &QTextEdit::textChanged, this, &frmPasacor::txtMsjMensaje_Change);
    connect(txtMsjArchivo, &QLineEdit::textChanged, this, &frmPasacor::modificado);
    connect(txtMsjSeparSepar, &QLineEdit::textChanged, this, &frmPasacor::modificado);
    connect(txtMsjArchivo, &QLineEdit::textChanged, this, &frmPasacor::cambioDeFuente);
    connect(txtMsjSeparSepar, &QLineEdit::textChanged, this, &frmPasacor::programarVista);
    connect(m_frmAvanzadas, &recording::frmAvanzadas::espacioCambiado, this,
            &frmPasacor::programarVista);
    // What the message sends changes with the message-wide options as with its paragraphs.
    connect(m_frmAvanzadas, &recording::frmAvanzadas::espacioCambiado, this,
            &frmPasacor::mensajeCambiado);
    connect(m_frmAvanzadas, &recording::frmAvanzadas::unidosCambiado, this,
            &frmPasacor::mensajeCambiado);
    // The columns left change with the ignore box and the joining as with the text.
    connect(chkMsjIgnora, &QCheckBox::toggled, this, &frmPasacor::programarVista);
    connect(m_frmAvanzadas, &recording::frmAvanzadas::unidosCambiado, this,
            &frmPasacor::programarVista);
    connect(txtMsjMensaje, &QTextEdit::cursorPositionChanged, this, &frmPasacor::programarCaret);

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

    txtMsjMensaje->installEventFilter(this);
    txtMsjArchivo->installEventFilter(this);
    cliente->installEventFilter(this);
}

void frmPasacor::Form_Load()
{
    shared::cargarMarca(imgArchPondeco, lblArchPondeco, m_carpetaTrabajo);

    for (const sign::Efecto &efecto : sign::efectos())
        cboMsjFxEfectos->addItem(efecto.entrada());
    cboMsjFxEfectos->setCurrentIndex(-1);

    m_fontFolder = QDir(m_carpetaTrabajo).filePath(QStringLiteral("tipografias"));
    filArchArchivos->setFolder(m_fontFolder, {QStringLiteral("*.ffg")});
    m_messageFolder = QDir(m_carpetaTrabajo).filePath(QStringLiteral("mensajes"));
    m_frmArchivo = new frmArchivo(this, m_messageFolder);
    connect(m_frmArchivo, &frmArchivo::cerrado, this, [this] { activateWindow(); });
    connect(m_frmArchivo, &frmArchivo::abrir, this, &frmPasacor::abrirDesdeDialogo);
    connect(m_frmArchivo, &frmArchivo::guardar, this, &frmPasacor::guardarDesdeDialogo);
    m_frmGraba = new recording::frmGraba(this);
    m_frmMovimiento = new frmMovimiento([this] { return datosDelMensaje(); }, this);
    connect(m_frmMovimiento, &frmMovimiento::guardarPedido, this,
            [this] { pedirAnimacion(m_frmMovimiento); });
    connect(m_frmGraba, &recording::frmGraba::cerrado, this, &frmPasacor::devolverPrincipal);

    // The serial control gets its settings before the ports are probed.
    m_grabador = new recording::Grabador(m_carpetaTrabajo, this);
    m_grabador->mostrarEn(*m_frmGraba);

    DeshabilitarEdicion();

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
    m_messageModified = false;
    m_textoEditor = textoEditor();
    tomarEditor();
    m_guardado = mensaje();
    aplicarColores();
    cambioDeFuente();
}

Mensaje frmPasacor::mensaje() const
{
    Mensaje m;
    m.spaceColumns = m_frmAvanzadas->SpaceColumns();
    m.joined = m_frmAvanzadas->unidos();
    m.paragraphs = m_paragraphs;
    return m;
}

// The editor's text as typed, a no-break space kept as it is (the plain-text view of the
// editor would turn it into a space); lines end in LF.
QString frmPasacor::textoEditor() const
{
    QString text = txtMsjMensaje->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

bool frmPasacor::enUso() const
{
    return isEnabled() && QApplication::activeModalWidget() == nullptr;
}

bool frmPasacor::Confirmar(QWidget *parent, const QString &prompt, const QString &title)
{
    return MsgBox(parent, prompt, MsgBoxButtons::YesNo, title) != MsgBoxResult::No;
}

void frmPasacor::DeshabilitarEdicion()
{
    m_estado.deshabilitarEdicion();
    aplicarEstado();
}

void frmPasacor::aplicarEstado()
{
    for (QWidget *w : std::initializer_list<QWidget *>{txtMsjMensaje, frmEfectos, frmSepar,
                                                       frmArchivos, chkMsjIgnora, cmdParGuardar})
        w->setEnabled(m_estado.edicion);
    menGrabParcial->setEnabled(m_estado.edicion);
    cmdParNuevo->setEnabled(m_estado.nuevoParrafo);
    cboParParrafos->setEnabled(m_estado.listaParrafos);
    menGrabTotal->setEnabled(m_estado.grabarTotal);
    menArchGuardarComo->setEnabled(m_estado.guardarComo);
    menArchGuardar->setEnabled(m_estado.guardar);
}

void frmPasacor::NuevoMensaje()
{
    m_paragraphs.clear();
    {
        const QSignalBlocker bloqueo(cboParParrafos);
        cboParParrafos->clear();
    }
    txtNomMensaje->clear();
    txtMsjMensaje->clear();
    txtMsjArchivo->clear();
    txtMsjSeparSepar->setText(QString::number(DefaultSeparation));
    chkMsjIgnora->setChecked(false);
    m_parrafoEnEditor = 0;
    tomarEditor();
    m_estado.nuevoMensaje();
    aplicarEstado();
    mensajeCambiado();
}

void frmPasacor::mostrarParrafo(int number)
{
    if (number < 1 || number > m_paragraphs.size())
        return;
    ponerEnEditor(m_paragraphs[number - 1]);
}

void frmPasacor::ponerEnEditor(const ParagraphRecord &p)
{
    txtMsjMensaje->setPlainText(aSaltosEditor(p.text));
    txtMsjArchivo->setText(p.fontFile);
    txtMsjSeparSepar->setText(QString::number(p.separation));
    chkMsjIgnora->setChecked(p.ignore);
    m_parrafoEnEditor = p.number;
    tomarEditor();
}

ParagraphRecord frmPasacor::enEditor() const
{
    ParagraphRecord p;
    p.number = m_parrafoEnEditor;
    p.text = aSaltosMensaje(textoEditor());
    p.fontFile = txtMsjArchivo->text();
    p.separation = txtMsjSeparSepar->text().toInt();
    p.ignore = chkMsjIgnora->isChecked();
    return p;
}

bool frmPasacor::parrafoCambiado() const
{
    return !mismoParrafo(enEditor(), m_enEditor);
}

bool frmPasacor::cambiosSinGuardar() const
{
    return parrafoCambiado() || !mismoMensaje(mensaje(), m_guardado);
}

bool frmPasacor::dejarParrafo()
{
    if (!parrafoCambiado())
        return true;
    switch (MsgBox(this,
                   QStringLiteral("¿Guardar los cambios del párrafo %1?").arg(m_parrafoEnEditor),
                   MsgBoxButtons::YesNoCancel)) {
    case MsgBoxResult::Yes:
        return guardarParrafo(m_parrafoEnEditor);
    case MsgBoxResult::No:
        return true;
    default:
        return false;
    }
}

void frmPasacor::mostrarCapacidad()
{
    const Capacidad shown = capacidad(CapacidadOcupada(m_paragraphs, m_frmAvanzadas->unidos()));
    lblMsjCapacidad->setText(shown.texto);
    QFont font = lblMsjCapacidad->font();
    font.setBold(shown.excedida);
    lblMsjCapacidad->setFont(font);
    m_capacityExceeded = shown.excedida;
    aplicarColores();
}

void frmPasacor::mostrarColumnas(const Capacidad &columnas)
{
    lblColumnas->setText(columnas.texto);
    m_columnasExcedidas = columnas.excedida;
    aplicarColores();
}

// The specified colours in a light palette; in a dark one, readable equivalents of them.
void frmPasacor::aplicarColores()
{
    const QPalette base = palette();
    const auto pintar = [&base](QLabel *label, const QColor &color) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, shared::colorLegible(color, base));
        label->setPalette(p);
    };
    pintar(lblMsjCapacidad, m_capacityExceeded ? QColor(255, 0, 0) : QColor(0, 0, 0));
    pintar(lblColumnas, m_columnasExcedidas ? QColor(255, 0, 0) : QColor(0, 0, 0));
    pintar(lblSinDiseno, ResaltadorEfectos::colorMarca());
    if (m_resaltador)
        m_resaltador->setPaleta(base);
}

void frmPasacor::cmdParNuevo_Click()
{
    if (!dejarParrafo())
        return;
    txtMsjMensaje->clear();
    txtMsjArchivo->clear();
    chkMsjIgnora->setChecked(false);
    tomarEditor();
    m_estado.parrafoNuevo();
    aplicarEstado();
    if (cboParParrafos->count() >= MaxParagraphs) {
        MsgBox(this, avisoMaximoParrafos());
        return;
    }
    const int n = cboParParrafos->count();
    m_paragraphs.append(nuevoParrafo(n + 1));
    mensajeCambiado();
    cboParParrafos->addItem(QString::number(n + 1));
    cboParParrafos->setCurrentIndex(n);
    mostrarParrafo(n + 1);
    txtMsjMensaje->setFocus();
}

// The editor holds a text and a font file is chosen; otherwise the user is told which is missing.
bool frmPasacor::textoYFuenteElegidos()
{
    const QString texto = textoEditor();
    return aceptado(chequeoParrafo(texto, txtMsjArchivo->text()), texto);
}

// Whether a check of the editor's `texto` passed; otherwise its message is shown, and with no
// text the editor takes the focus.
bool frmPasacor::aceptado(const QString &aviso, const QString &texto)
{
    if (aviso.isEmpty())
        return true;
    MsgBox(this, aviso);
    if (texto.isEmpty())
        txtMsjMensaje->setFocus();
    return false;
}

void frmPasacor::cmdParGuardar_Click()
{
    guardarParrafo(cboParParrafos->currentText().toInt());
}

bool frmPasacor::guardarParrafo(int number)
{
    if (!textoYFuenteElegidos())
        return false;
    m_estado.chequeosPasados();
    if (number < 1 || number > m_paragraphs.size()) {
        aplicarEstado();
        return true;
    }
    ParagraphRecord &p = m_paragraphs[number - 1];
    p.number = number;
    p.fontFile = txtMsjArchivo->text();
    p.text = aSaltosMensaje(textoEditor());
    p.ignore = chkMsjIgnora->isChecked();
    p.separation = txtMsjSeparSepar->text().toInt();
    p.columnCount =
        mdlArchivos::ContarColumnas(p.text, mdlArchivos::rutaFuente(m_fontFolder, p.fontFile),
                                    p.separation, m_frmAvanzadas->SpaceColumns());
    mostrarCapacidad();
    mensajeCambiado();
    m_estado.parrafoGuardado();
    aplicarEstado();
    if (number == m_parrafoEnEditor)
        tomarEditor();
    return true;
}

// Choosing the paragraph the editor already shows changes nothing: the editor keeps what was
// typed. Choosing another asks first when the editor holds changes; staying puts the list back.
void frmPasacor::cboParParrafos_Click()
{
    const int elegido = cboParParrafos->currentText().toInt();
    if (elegido < 1 || elegido > m_paragraphs.size() || elegido == m_parrafoEnEditor)
        return;
    if (!dejarParrafo()) {
        const QSignalBlocker bloqueo(cboParParrafos);
        cboParParrafos->setCurrentIndex(
            cboParParrafos->findText(QString::number(m_parrafoEnEditor)));
        return;
    }
    mostrarParrafo(elegido);
}

void frmPasacor::filArchArchivos_Click(const QString &nombre)
{
    switch (shared::checkFontFile(mdlArchivos::rutaFuente(m_fontFolder, nombre))) {
    case shared::FontCheck::Valid:
        txtMsjArchivo->setText(nombre);
        break;
    case shared::FontCheck::Malformed:
        MsgBox(this, QStringLiteral("Error: El archivo no tiene el formato adecuado."));
        break;
    case shared::FontCheck::Missing:
        MsgBox(this, QStringLiteral("Error: 53 , No se encontró el archivo \"%1\".").arg(nombre));
        break;
    case shared::FontCheck::Unreadable: {
        const QString motivo = shared::motivoLectura(
            shared::probarLectura(mdlArchivos::rutaFuente(m_fontFolder, nombre)));
        MsgBox(this, QStringLiteral("Error: 75 , No se puede leer el archivo \"%1\".").arg(nombre) +
                         (motivo.isEmpty()
                              ? QString()
                              : QLatin1Char('\n') + primeraMayuscula(motivo) + QLatin1Char('.')));
        break;
    }
    }
}

void frmPasacor::cmdMsjSeparMas_Click()
{
    txtMsjSeparSepar->setText(
        QString::number(separacionTrasBoton(txtMsjSeparSepar->text().toInt(), 1)));
}

void frmPasacor::cmdMsjSeparMenos_Click()
{
    txtMsjSeparSepar->setText(
        QString::number(separacionTrasBoton(txtMsjSeparSepar->text().toInt(), -1)));
}

void frmPasacor::cmdMsjFxAgrega_Click()
{
    const int index = cboMsjFxEfectos->currentIndex();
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
    m_messageModified = true;
    // After every change of its text the editor has the focus, as after typing.
    if (txtMsjMensaje->isEnabled())
        txtMsjMensaje->setFocus();
    programarVista();
}

void frmPasacor::cambioDeFuente()
{
    const QString nombre = txtMsjArchivo->text();
    const QString ruta =
        nombre.isEmpty() ? QString() : mdlArchivos::rutaFuente(m_fontFolder, nombre);
    auto medida = std::make_unique<mdlArchivos::MedidaFuente>(ruta);
    // With no font chosen yet, no character is marked as missing.
    m_resaltador->setFuente(nombre.isEmpty() ? nullptr : medida.get());
    m_medida = std::move(medida);
    programarVista();
}

void frmPasacor::programarVista()
{
    if (m_vistaPendiente)
        return;
    m_vistaPendiente = true;
    QMetaObject::invokeMethod(this, &frmPasacor::actualizarVistaPrevia, Qt::QueuedConnection);
}

void frmPasacor::programarCaret()
{
    if (m_caretPendiente || m_vistaPendiente)
        return;
    m_caretPendiente = true;
    QMetaObject::invokeMethod(this, &frmPasacor::mostrarCaret, Qt::QueuedConnection);
}

void frmPasacor::actualizarVistaPrevia()
{
    m_vistaPendiente = false;
    if (!m_medida)
        return;
    // The text as it is stored and recorded, its line breaks CR LF.
    const QString text = aSaltosMensaje(m_textoEditor);
    const Vista vista =
        vistaParrafo(text, *m_medida, !txtMsjArchivo->text().isEmpty(),
                     txtMsjSeparSepar->text().toInt(), m_frmAvanzadas->SpaceColumns());
    vistaPrevia->mostrar(vista.plan);
    mostrarCaret();

    // The message's columns as if the paragraph in the editor were stored as it stands.
    QList<ParagraphRecord> parrafos = m_paragraphs;
    if (m_estado.edicion && m_parrafoEnEditor >= 1 && m_parrafoEnEditor <= parrafos.size()) {
        parrafos[m_parrafoEnEditor - 1].columnCount = vista.columnas;
        parrafos[m_parrafoEnEditor - 1].ignore = chkMsjIgnora->isChecked();
    }
    mostrarColumnas(columnasLibres(CapacidadOcupada(parrafos, m_frmAvanzadas->unidos())));

    lblVistaPrevia->setText(
        QStringLiteral("Vista previa del párrafo: %1 columnas").arg(vista.columnas));
    QStringList lista;
    for (const QChar c : vista.sinDiseno)
        lista << QString(c);
    lblSinDiseno->setText(lista.isEmpty() ? QString()
                                          : QStringLiteral("Sin diseño en la fuente: ") +
                                                lista.join(QLatin1Char(' ')));
}

void frmPasacor::mostrarCaret()
{
    m_caretPendiente = false;
    const qsizetype posicion =
        posicionEnTexto(m_textoEditor, txtMsjMensaje->textCursor().position());
    vistaPrevia->verCelda(celdaDelCaret(vistaPrevia->plan(), posicion));
}

QString frmPasacor::pedirArchivoDelMensaje(QWidget *donde, const QString &titulo,
                                           const QString &extension, const QString &filtro)
{
    if (m_paragraphs.isEmpty()) {
        MsgBox(donde, QStringLiteral("El mensaje no tiene párrafos guardados."));
        return {};
    }
    // Beside the message, named after it.
    const QString nombre = txtNomMensaje->text();
    const QString propuesto =
        (nombre.isEmpty() ? QStringLiteral("mensaje") : QFileInfo(nombre).completeBaseName()) +
        extension;
    return QFileDialog::getSaveFileName(donde, titulo, QDir(m_messageFolder).filePath(propuesto),
                                        filtro);
}

void frmPasacor::menArchImagen_Click()
{
    const QString path =
        pedirArchivoDelMensaje(this, QStringLiteral("Guardar imagen del mensaje"),
                               QStringLiteral(".png"), QStringLiteral("Imágenes PNG (*.png)"));
    if (!path.isEmpty())
        guardarImagenMensaje(path);
}

bool frmPasacor::guardarImagenMensaje(const QString &path)
{
    const QImage imagen = shared::dibujarCartel(planTotal(mensaje(), m_fontFolder).bytes);
    QString motivo;
    if (shared::guardarArchivo(
            path, [&imagen](QIODevice &d) { return imagen.save(&d, "PNG"); }, &motivo))
        return true;
    MsgBox(
        this,
        QStringLiteral("No se pudo guardar la imagen \"%1\"").arg(QDir::toNativeSeparators(path)) +
            shared::conMotivo(motivo));
    return false;
}

QByteArray frmPasacor::datosDelMensaje() const
{
    return planTotal(mensaje(), m_fontFolder).bytes;
}

void frmPasacor::mensajeCambiado()
{
    if (m_frmMovimiento)
        m_frmMovimiento->mensajeCambiado();
}

void frmPasacor::menArchMovimiento_Click()
{
    m_frmMovimiento->show();
    m_frmMovimiento->raise();
    m_frmMovimiento->activateWindow();
}

void frmPasacor::menArchAnimacion_Click()
{
    pedirAnimacion(this);
}

void frmPasacor::pedirAnimacion(QWidget *donde)
{
    const QString path =
        pedirArchivoDelMensaje(donde, QStringLiteral("Guardar animación del mensaje"),
                               QStringLiteral(".gif"), QStringLiteral("Animaciones GIF (*.gif)"));
    if (!path.isEmpty())
        guardarAnimacionMensaje(path, m_frmMovimiento->ancho(), donde);
}

bool frmPasacor::guardarAnimacionMensaje(const QString &path, int ancho, QWidget *donde)
{
    if (!donde)
        donde = this;
    const QList<sign::Cuadro> cuadros = sign::reproducir(datosDelMensaje(), ancho);
    if (sign::apagada(cuadros)) {
        MsgBox(donde,
               nadaQueMostrar() + QLatin1Char('\n') + QStringLiteral("La animación no se guardó."));
        return false;
    }
    QString motivo;
    // The dots of the preview and of the message's picture. A long message takes a moment to
    // draw still by still.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool guardada = shared::guardarAnimacion(path, cuadros, &motivo);
    QApplication::restoreOverrideCursor();
    if (guardada)
        return true;
    MsgBox(donde, QStringLiteral("No se pudo guardar la animación \"%1\"")
                          .arg(QDir::toNativeSeparators(path)) +
                      shared::conMotivo(motivo));
    return false;
}

void frmPasacor::menArchNuevo_Click()
{
    if (cambiosSinGuardar() && !Confirmar(this, kPerderCambios, QStringLiteral("Mensaje nuevo")))
        return;
    NuevoMensaje();
    mostrarCapacidad();
    cmdParNuevo->setFocus();
    m_messageModified = false;
    m_guardado = mensaje();
}

void frmPasacor::MenArchAbrir_Click()
{
    if (cambiosSinGuardar() && !Confirmar(this, kPerderCambios, QStringLiteral("Abrir mensaje")))
        return;
    m_frmArchivo->mostrarAbrir();
}

void frmPasacor::menArchGuardar_Click()
{
    cmdParGuardar_Click();
    if (GuardarMensaje(QDir(m_messageFolder).filePath(txtNomMensaje->text())))
        m_messageModified = false;
}

void frmPasacor::menArchGuardarComo_Click()
{
    m_frmArchivo->mostrarGuardar(txtNomMensaje->text());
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
    cmdParGuardar_Click();
    if (const QString aviso = chequeoGrabacionTotal(mensaje()); !aviso.isEmpty()) {
        MsgBox(this, aviso);
        return;
    }
    m_grabador->grabarYEsperar(planTotal(mensaje(), m_fontFolder), m_frmAvanzadas->puertoTexto());
}

void frmPasacor::menGrabParcial_Click()
{
    const QString texto = aSaltosMensaje(textoEditor());
    const int separation = txtMsjSeparSepar->text().toInt();
    if (!aceptado(chequeoGrabacionParcial(texto, txtMsjArchivo->text(), m_fontFolder, separation,
                                          m_frmAvanzadas->SpaceColumns()),
                  texto))
        return;
    const QString fontPath = mdlArchivos::rutaFuente(m_fontFolder, txtMsjArchivo->text());
    QString seleccion = txtMsjMensaje->textCursor().selectedText();
    seleccion.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    seleccion.replace(QChar::LineSeparator, QLatin1Char('\n'));
    m_grabador->grabarYEsperar(planParcial(texto, aSaltosMensaje(seleccion), fontPath, separation,
                                           m_frmAvanzadas->SpaceColumns()),
                               m_frmAvanzadas->puertoTexto());
}

void frmPasacor::menTurn1_Click()
{
    grabarTurnero(1);
}

void frmPasacor::menTurn2_Click()
{
    grabarTurnero(2);
}

void frmPasacor::menTurn3_Click()
{
    grabarTurnero(3);
}

void frmPasacor::grabarTurnero(int estilo)
{
    if (!Confirmar(this,
                   QStringLiteral("Se está por hacer una grabación de turnero.") +
                       QLatin1Char('\n') + QStringLiteral("Desea continuar?"),
                   QStringLiteral("Grabación de turnero")))
        return;
    m_grabador->grabarYEsperar(recording::planTurnero(estilo), m_frmAvanzadas->puertoTexto());
}

// After the status window's Cerrar: the editor gets the focus when it can take it.
void frmPasacor::devolverPrincipal()
{
    activateWindow();
    if (txtMsjMensaje->isEnabled() && txtMsjMensaje->isVisible())
        txtMsjMensaje->setFocus();
}

void frmPasacor::abrirDesdeDialogo(const QString &path, const QString &nombre)
{
    if (AbrirMensaje(path))
        mensajeNombrado(nombre);
}

// The paragraph in the editor is stored first; the dialog closes before the file is written.
void frmPasacor::guardarDesdeDialogo(const QString &path, const QString &nombre)
{
    cmdParGuardar_Click();
    m_frmArchivo->cmdCancelar_Click();
    if (GuardarMensaje(path))
        mensajeNombrado(nombre);
}

void frmPasacor::mensajeNombrado(const QString &nombre)
{
    m_estado.nombrado();
    aplicarEstado();
    m_messageModified = false;
    txtNomMensaje->setText(nombre);
}

bool frmPasacor::GuardarMensaje(const QString &path)
{
    mdlArchivos::Problema problema;
    QString motivo;
    const Mensaje m = mensaje();
    switch (mdlArchivos::GuardarMensaje(path, m, &problema, &motivo)) {
    case mdlArchivos::Guardado::Guardado:
        m_guardado = m;
        return true;
    case mdlArchivos::Guardado::NoSeCodifica:
        MsgBox(this, QStringLiteral("El párrafo %1 tiene caracteres que no se pueden guardar en el "
                                    "archivo: %2")
                             .arg(problema.parrafo)
                             .arg(problema.caracteres) +
                         QLatin1Char('\n') +
                         QStringLiteral("Quítelos y vuelva a guardar. El mensaje no se guardó."));
        return false;
    case mdlArchivos::Guardado::NoSeEscribe:
        break;
    }
    MsgBox(this, QStringLiteral("No se pudo guardar el mensaje en \"%1\"").arg(path) +
                     shared::conMotivo(motivo) + QLatin1Char('\n') +
                     (QFileInfo::exists(path)
                          ? QStringLiteral("El archivo quedó como estaba.")
                          : QStringLiteral("Verifique que la carpeta exista y que ni ella ni el "
                                           "archivo sean de solo lectura.")));
    return false;
}

bool frmPasacor::AbrirMensaje(const QString &path)
{
    const mdlArchivos::Lectura lectura = mdlArchivos::leerArchivoMensaje(path);
    if (const QString aviso = avisoLectura(lectura, QFileInfo(path).fileName()); !aviso.isEmpty()) {
        MsgBox(this, aviso);
        return false;
    }

    // The message is built whole in core, then shown once.
    NuevoMensaje();
    m_frmAvanzadas->setEspacio(lectura.espacioTexto, lectura.mensaje.spaceColumns);
    m_frmAvanzadas->setUnidos(lectura.mensaje.joined);
    const Apertura apertura = abrirMensaje(lectura.mensaje, m_fontFolder, m_estado);
    m_paragraphs = apertura.mensaje.paragraphs;
    m_estado = apertura.estado;
    mensajeCambiado();
    {
        const QSignalBlocker bloqueo(cboParParrafos);
        for (const ParagraphRecord &p : std::as_const(m_paragraphs))
            cboParParrafos->addItem(QString::number(p.number));
    }
    aplicarEstado();
    if (apertura.capacidad)
        mostrarCapacidad();
    for (const QString &aviso : apertura.avisos)
        MsgBox(this, aviso);
    if (cboParParrafos->count() > 0) {
        {
            const QSignalBlocker bloqueo(cboParParrafos);
            cboParParrafos->setCurrentIndex(0);
        }
        mostrarParrafo(1);
    }
    if (txtMsjMensaje->isEnabled())
        txtMsjMensaje->setFocus();
    m_messageModified = false;
    m_guardado = mensaje();
    return true;
}

// With nothing unsaved, the program's own question. With changes, the user chooses to save
// them first (a message with no name yet opens the save dialog and stays open), to discard
// them, or to stay.
void frmPasacor::closeEvent(QCloseEvent *event)
{
    if (!cambiosSinGuardar()) {
        if (MsgBox(this, QStringLiteral("Desea salir del programa?"), MsgBoxButtons::YesNo,
                   QStringLiteral("Salir de la aplicación?")) == MsgBoxResult::No) {
            event->ignore();
            return;
        }
    } else {
        switch (MsgBox(this, QStringLiteral("¿Guardar los cambios del mensaje?"),
                       MsgBoxButtons::SaveDiscardCancel)) {
        case MsgBoxResult::Save:
            if (!m_estado.guardar) {
                event->ignore();
                m_frmArchivo->mostrarGuardar(txtNomMensaje->text());
                return;
            }
            menArchGuardar_Click();
            // A save that failed, or a paragraph whose checks refused it, keeps the window.
            if (cambiosSinGuardar()) {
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
    m_frmArchivo->hide();
    m_frmAvanzadas->hide();
    m_frmGraba->hide();
    m_frmMovimiento->hide();
    event->accept();
}

// The menu shortcuts win over the text boxes' own keys (Ctrl+A opens a message, as it always
// has, rather than selecting the text).
// A font may have been changed in the editor meanwhile: it is read again when the window
// comes back.
void frmPasacor::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && lblColumnas)
        aplicarColores();
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_resaltador) {
        cambioDeFuente();
        mensajeCambiado();
    }
}

bool frmPasacor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cliente && event->type() == QEvent::Resize)
        m_anclas.ajustar(cliente->size() - cliente->minimumSize());
    if ((watched == txtMsjMensaje || watched == txtMsjArchivo) &&
        event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QKeySequence pressed(key->keyCombination());
        for (const QAction *action : {menArchNuevo, MenArchAbrir, menArchGuardar, menOpcAvanzadas,
                                      menGrabTotal, menGrabParcial, menAyudaGeneral}) {
            if (action->shortcut() == pressed)
                return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace message
