#include "glyph/forms/frmPrincipal.h"

#include "glyph/core/mdlArchivos.h"
#include "glyph/forms/Flechas.h"
#include "glyph/forms/TiraFuente.h"
#include "glyph/forms/frmImportar.h"
#include "shared/core/Archivos.h"
#include "shared/core/Fuente.h"
#include "shared/forms/Banner.h"
#include "shared/forms/Brand.h"
#include "shared/forms/Controles.h"
#include "shared/forms/FileListBox.h"
#include "shared/forms/MsgBox.h"
#include "shared/forms/Twips.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace glyph
{

using shared::Ancla;
using shared::boton;
using shared::control;
using shared::ensanchar;
using shared::MsgBox;
using shared::MsgBoxButtons;
using shared::MsgBoxResult;
using shared::placeTw;

namespace
{

const QString kTitulo = QStringLiteral("Glifora");

/// The work file's full path as the messages name it.
QString rutaMostrada(const QString &ruta)
{
    return QDir::toNativeSeparators(ruta);
}

/// A file that exists but cannot be read: a folder, a named pipe, a device, no permission.
QString noSePuedeLeer(const QString &ruta, shared::FalloLectura fallo)
{
    return QStringLiteral("No se puede leer el archivo \"%1\"").arg(rutaMostrada(ruta)) +
           shared::conMotivo(shared::motivoLectura(fallo));
}

/// Writing the character failed; the file is as it was.
QString noSeGuardo(const QString &ruta, const QString &motivo)
{
    return QStringLiteral("No se pudo guardar el carácter en \"%1\"").arg(rutaMostrada(ruta)) +
           shared::conMotivo(motivo) + QLatin1Char('\n') +
           QStringLiteral("El archivo quedó como estaba.");
}

const QString kFormatoInadecuado =
    QStringLiteral("Error: El archivo no tiene el formato adecuado.");

QPushButton *botonFlecha(QWidget *parent, const char *name, int left, int top,
                         const QString &tooltip)
{
    auto *b = boton(parent, name, {}, left, top, 375, 375, tooltip);
    b->setAccessibleName(tooltip);
    return b;
}

// The grid as laid out: cells of 255 twips on a pitch of 240, the first at 1680, 1680.
constexpr int kGrillaIzquierda = 1680 / 15;
constexpr int kGrillaArriba = 1680 / 15;
constexpr int kPaso = 240 / 15;

/// The dots of the grid for a pitch of `paso` pixels: at the laid-out pitch of 16, dots of 13
/// pixels inside a 1-pixel ring, and in proportion on a larger pitch.
QString estiloGrilla(int paso)
{
    const int punto = int(std::lround(13.0 * paso / kPaso));
    const int borde = std::max(1, int(std::lround(double(paso) / kPaso)));
    const int foco = borde + 1;
    // Round at any size: half the dot with its ring, and not a pixel more, or the style draws a
    // square.
    const int radio = (punto + 2 * borde) / 2;
    // Only the grid's cells (property "celda"): the window's dialogs keep the platform's check
    // boxes.
    return QStringLiteral(
               "QCheckBox[celda=\"true\"]::indicator { width: %1px; height: %1px;"
               " border-radius: %2px; border: %3px solid #6b5b55; background: #3b2c26; }"
               "QCheckBox[celda=\"true\"]::indicator:checked { border: %3px solid #b06d00;"
               " background: qradialgradient(cx:0.4, cy:0.4, radius:0.6, fx:0.35, fy:0.35,"
               " stop:0 #fff2c0, stop:0.5 #ffbe3c, stop:1 #e08a00); }"
               "QCheckBox[celda=\"true\"]::indicator:focus { border: %4px solid #2a7fff; }"
               "QCheckBox[celda=\"true\"]::indicator:hover { border: %3px solid #2a7fff; }")
        .arg(punto)
        .arg(radio)
        .arg(borde)
        .arg(foco);
}

// A column of buttons of our own beside the transforms (copying and pasting the drawing, its
// negative), which widens the editor's own area of 6765 by 6390 twips to 7455: the rules reach its
// right edge.
constexpr int kColumnaExtra = 6480;
constexpr int kAnchoExtra = 855;
constexpr int kFinEditor = kColumnaExtra + kAnchoExtra;
// Beyond the editor's area: the undo and redo buttons and the strip of the work file's
// characters, on the right so that the window stays as low as it was.
constexpr int kTiraIzquierda = kFinEditor + 195;
constexpr int kTiraArriba = 600;
constexpr int kTiraAncho = 6495;
constexpr int kTiraAlto = 5670;
constexpr int kAnchoVentana = kTiraIzquierda + kTiraAncho + 120;

QFrame *linea(QWidget *parent, const char *name, int left, int right, int y)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QString::fromLatin1(name));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(shared::tw(left), shared::tw(y) - 1, shared::tw(right - left), 2);
    return line;
}

} // namespace

frmPrincipal::frmPrincipal(const QString &carpetaTrabajo, QWidget *parent)
    : QWidget(parent), m_carpetaTrabajo(carpetaTrabajo)
{
    shared::setProgramTitle(kTitulo);
    setObjectName(QStringLiteral("frmPrincipal"));
    setWindowTitle(kTitulo);
    crearControles();
    ordenTeclado();
    conectar();
    Form_Load();
    // The laid-out size, or the screen when it is smaller: the controls then scroll.
    shared::encuadrarEnPantalla(this, sizeHint(),
                                desplazable->verticalScrollBar()->sizeHint().width());
}

void frmPrincipal::crearControles()
{
    // The layout is the smallest size of the controls' area: a larger window gives the grid and
    // the strip the room, a smaller one scrolls.
    desplazable = new shared::Desplazable(this);
    cliente = new QWidget;
    cliente->setObjectName(QStringLiteral("cliente"));
    cliente->setMinimumSize(shared::tw(kAnchoVentana), shared::tw(6390));
    desplazable->setWidget(cliente);
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->addWidget(desplazable);

    Image1 = control<QLabel>(cliente, "Image1", 120, 120, 6525, 825);
    Image1->setPixmap(
        shared::bannerPixmap(QStringLiteral("GLIFORA"), Image1->width(), Image1->height()));
    Image1->setAccessibleName(kTitulo);
    cmdAyuda = boton(cliente, "cmdAyuda", QStringLiteral("Ayuda"), 5640, 960, 975, 255,
                     QStringLiteral("Abre la ayuda del Glifora."));
    // Beside the help button, under the banner: designs for the work file from a desktop font.
    cmdImportar = boton(cliente, "cmdImportar", QStringLiteral("Importar de una tipografía..."),
                        3000, 960, 2535, 255,
                        QStringLiteral("Toma dibujos para el archivo de trabajo de una tipografía "
                                       "del escritorio (TrueType, OpenType, BDF o PCF)."));
    Line1 = linea(cliente, "Line1", 120, kFinEditor, 1440);

    lblCarac = control<QLabel>(cliente, "lblCarac", 480, 1680, 735, 255);
    lblCarac->setText(QStringLiteral("Caracter:"));
    cboCarac = control<QComboBox>(cliente, "cboCarac", 480, 1920, 975, 315,
                                  QStringLiteral("Seleccione el caracter que quiera editar."));
    cboCarac->setEditable(false);
    lblCarac->setBuddy(cboCarac);
    cmdLeer = boton(cliente, "cmdLeer", QStringLiteral("Leer"), 480, 2280, 975, 375,
                    QStringLiteral("Lee el caracter desde el archivo."));
    cmdGrabar = boton(cliente, "cmdGrabar", QStringLiteral("Grabar"), 720, 2760, 735, 255,
                      QStringLiteral("Almacena el caracter en el archivo."));

    for (int r = 1; r <= Filas; ++r) {
        for (int c = 1; c <= Columnas; ++c) {
            const QByteArray name = QStringLiteral("chk%1_%2").arg(r).arg(c).toLatin1();
            auto *cell = control<QCheckBox>(cliente, name.constData(), 1680 + 240 * (c - 1),
                                            1680 + 240 * (r - 1), 255, 255);
            cell->setAccessibleName(QStringLiteral("Fila %1, columna %2").arg(r).arg(c));
            cell->setProperty("celda", true);
            chk[r - 1][c - 1] = cell;
        }
    }

    cmdRotarIzq = botonFlecha(cliente, "cmdRotarIzq", 4200, 1680,
                              QStringLiteral("Rota el dibujo 90º a la izquierda."));
    cmdArr = botonFlecha(cliente, "cmdArr", 4560, 1680,
                         QStringLiteral("Desplaza el dibujo hacia arriba."));
    cmdRotarDer = botonFlecha(cliente, "cmdRotarDer", 4920, 1680,
                              QStringLiteral("Rota el dibujo 90º a la derecha."));
    cmdIzq = botonFlecha(cliente, "cmdIzq", 4200, 2040,
                         QStringLiteral("Desplaza el dibujo hacia la izquierda."));
    cmdAba = botonFlecha(cliente, "cmdAba", 4560, 2040,
                         QStringLiteral("Desplaza el dibujo hacia abajo."));
    cmdDer = botonFlecha(cliente, "cmdDer", 4920, 2040,
                         QStringLiteral("Desplaza el dibujo hacia la derecha."));
    cmdBorrar = boton(cliente, "cmdBorrar", QStringLiteral("Borrar"), 5520, 1680, 855, 375,
                      QStringLiteral("Vacía la matríz."));
    cmdLlenar = boton(cliente, "cmdLlenar", QStringLiteral("Llenar"), 5520, 2040, 855, 375,
                      QStringLiteral("Llena la matríz."));
    cmdReflejoH = boton(cliente, "cmdReflejoH", QStringLiteral("Reflejo Horizontal"), 4200, 2640,
                        1455, 375, QStringLiteral("Reflejo horizontal de la matríz."));
    cmdReflejoV = boton(cliente, "cmdReflejoV", QStringLiteral("Reflejo Vertical"), 4200, 3000,
                        1455, 375, QStringLiteral("Reflejo Vertical de la matríz"));
    // A pixel lower than the buttons beside them, so that the two do not overlap as those do.
    cmdCopiar =
        boton(cliente, "cmdCopiar", QStringLiteral("Copiar"), kColumnaExtra, 1680, kAnchoExtra, 360,
              QStringLiteral("Copia el dibujo al portapapeles, como texto. (Ctrl+C)"));
    cmdPegar = boton(cliente, "cmdPegar", QStringLiteral("Pegar"), kColumnaExtra, 2040, kAnchoExtra,
                     360, QStringLiteral("Pega en la grilla el dibujo del portapapeles. (Ctrl+V)"));
    cmdInvertir = boton(cliente, "cmdInvertir", QStringLiteral("Invertir"), kColumnaExtra, 2640,
                        kAnchoExtra, 375,
                        QStringLiteral("Invierte la matríz: enciende los puntos apagados y apaga "
                                       "los encendidos."));
    Line2 = linea(cliente, "Line2", 120, kFinEditor, 3600);

    lblArch = control<QLabel>(cliente, "lblArch", 480, 3840, 1335, 255);
    lblArch->setText(QStringLiteral("Archivo de trabajo"));
    txtArch = control<QLineEdit>(cliente, "txtArch", 1920, 3840, 3615, 285);
    lblArch->setBuddy(txtArch);
    cmdCrear = boton(cliente, "cmdCrear", QStringLiteral("Crear"), 5640, 3840, 735, 255,
                     QStringLiteral("Crea un archivo de fuentes vacío."));
    filArchivos = control<shared::FileListBox>(
        cliente, "filArchivos", 480, 4320, 1815, 1845,
        QStringLiteral("Doble click sobre un archivo para seleccionarlo."));
    imgPondeco = control<QLabel>(cliente, "imgPondeco", 3000, 4320, 3015, 1755);
    lblPondeco = control<QLabel>(cliente, "lblPondeco", 3360, 6120, 2415, 255);
    lblPondeco->setAlignment(Qt::AlignCenter);

    cmdDeshacer = boton(cliente, "cmdDeshacer", QStringLiteral("Deshacer"), kTiraIzquierda, 120,
                        1095, 375, QStringLiteral("Deshace el último cambio del dibujo. (Ctrl+Z)"));
    cmdRehacer =
        boton(cliente, "cmdRehacer", QStringLiteral("Rehacer"), kTiraIzquierda + 1200, 120, 1095,
              375, QStringLiteral("Rehace el último cambio deshecho del dibujo. (Ctrl+Y)"));
    lblTira =
        control<QLabel>(cliente, "lblTira", kTiraIzquierda + 2400, 120, kTiraAncho - 2400, 375);
    lblTira->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    tiraFuente = control<TiraFuente>(cliente, "tiraFuente", kTiraIzquierda, kTiraArriba, kTiraAncho,
                                     kTiraAlto);

    for (QWidget *w : {static_cast<QWidget *>(lblCarac), static_cast<QWidget *>(lblArch),
                       static_cast<QWidget *>(cmdReflejoH), static_cast<QWidget *>(cmdReflejoV),
                       static_cast<QWidget *>(cmdAyuda), static_cast<QWidget *>(cmdCrear),
                       static_cast<QWidget *>(cmdDeshacer), static_cast<QWidget *>(cmdRehacer),
                       static_cast<QWidget *>(cmdInvertir), static_cast<QWidget *>(cmdCopiar),
                       static_cast<QWidget *>(cmdPegar), static_cast<QWidget *>(cmdImportar)})
        ensanchar(w);
    cmdImportar->move(cmdAyuda->x() - 6 - cmdImportar->width(), cmdImportar->y());
    cmdRehacer->move(std::max(cmdRehacer->x(), cmdDeshacer->geometry().right() + 6),
                     cmdRehacer->y());
    // The two mirror buttons stay one width, and the work-file field starts after its label.
    const int espejo = std::max(cmdReflejoH->width(), cmdReflejoV->width());
    cmdReflejoH->resize(espejo, cmdReflejoH->height());
    cmdReflejoV->resize(espejo, cmdReflejoV->height());
    QRect campo = txtArch->geometry();
    campo.setLeft(std::max(campo.left(), lblArch->geometry().right() + 6));
    txtArch->setGeometry(campo);
    pintarFlechas();
    colocarGrilla(kPaso, 0);
    anclar();
}

// A window larger than its layout gives the grid larger dots and the strip larger cells. The grid
// grows first, by whole pixels of pitch, as far as the extra height and 6 tenths of the extra width
// allow; the editor's part of the window grows across by as much as the grid, and the strip takes
// the rest of the width and all the extra height, with the buttons above it. In the editor the
// buttons beside the grid follow its right edge and the mirror buttons its bottom edge; the grid,
// its buttons and the character list stand in the middle of the height between the two rules. The
// file part follows the bottom edge, its field and the rules grow with the editor, and the brand
// stays in the middle of the room beside the file list. The banner and its help button stay put.
void frmPrincipal::anclar()
{
    const auto borde = [this](QWidget *w, Ancla ancla) { m_anclas.anclar(w, ancla); };
    borde(Line1, {.crecerX = 1});
    borde(Line2, {.moverY = 1, .crecerX = 1});
    borde(lblArch, {.moverY = 1});
    borde(txtArch, {.moverY = 1, .crecerX = 1});
    borde(cmdCrear, {.moverX = 1, .moverY = 1});
    borde(filArchivos, {.moverY = 1});
    borde(imgPondeco, {.moverX = 0.5, .moverY = 1});
    borde(lblPondeco, {.moverX = 0.5, .moverY = 1});
    borde(cmdDeshacer, {.moverX = 1});
    borde(cmdRehacer, {.moverX = 1});
    borde(lblTira, {.moverX = 1});
    borde(tiraFuente, {.moverX = 1, .crecerY = 1});
    for (QWidget *w : std::initializer_list<QWidget *>{lblCarac, cboCarac, cmdLeer, cmdGrabar})
        m_anclasCaracter.anclar(w, {.moverY = 1});
    for (QWidget *w : {cmdRotarIzq, cmdArr, cmdRotarDer, cmdIzq, cmdAba, cmdDer, cmdBorrar,
                       cmdLlenar, cmdCopiar, cmdPegar})
        m_anclasHerramientas.anclar(w, {.moverX = 1, .moverY = 1});
    for (QWidget *w : {cmdReflejoH, cmdReflejoV, cmdInvertir})
        m_anclasEspejos.anclar(w, {.moverX = 1, .moverY = 1});
}

void frmPrincipal::colocar()
{
    const QSize extra = (cliente->size() - cliente->minimumSize()).expandedTo(QSize(0, 0));
    const int crece =
        std::min(int(std::lround(0.6 * extra.width())) / Columnas, extra.height() / Filas);
    const QSize grilla(Columnas * crece, Filas * crece);
    const int bajar = (extra.height() - grilla.height()) / 2;
    m_anclas.ajustar(QSize(grilla.width(), extra.height()));
    // The strip and its caption reach the window's right edge.
    for (QWidget *w : std::initializer_list<QWidget *>{lblTira, tiraFuente})
        w->resize(w->width() + extra.width() - grilla.width(), w->height());
    m_anclasCaracter.ajustar(QSize(0, bajar));
    m_anclasHerramientas.ajustar(QSize(grilla.width(), bajar));
    m_anclasEspejos.ajustar(QSize(grilla.width(), grilla.height() + bajar));
    colocarGrilla(kPaso + crece, bajar);
    rotularTira();
}

void frmPrincipal::colocarGrilla(int paso, int bajar)
{
    if (paso != m_pasoGrilla) {
        // The cells look like the sign's dots: dark when off, lit when on.
        setStyleSheet(estiloGrilla(paso));
        m_pasoGrilla = paso;
    }
    // Each cell is one pixel wider than the pitch, as 255 twips are on a pitch of 240.
    for (int r = 1; r <= Filas; ++r) {
        for (int c = 1; c <= Columnas; ++c)
            chk[r - 1][c - 1]->setGeometry(kGrillaIzquierda + paso * (c - 1),
                                           kGrillaArriba + bajar + paso * (r - 1), paso + 1,
                                           paso + 1);
    }
}

void frmPrincipal::pintarFlechas()
{
    const std::pair<QPushButton *, Flecha> flechas[] = {{cmdRotarIzq, Flecha::GiroIzquierda},
                                                        {cmdArr, Flecha::Arriba},
                                                        {cmdRotarDer, Flecha::GiroDerecha},
                                                        {cmdIzq, Flecha::Izquierda},
                                                        {cmdAba, Flecha::Abajo},
                                                        {cmdDer, Flecha::Derecha}};
    for (const auto &[b, tipo] : flechas) {
        // The window's palette: on a change it reaches the window before its buttons.
        const QPixmap picture = flecha(tipo, palette(), devicePixelRatioF());
        b->setIcon(picture);
        // The picture is scaled to fit its button, keeping its proportions.
        b->setIconSize(
            picture.deviceIndependentSize().toSize().scaled(QSize(19, 19), Qt::KeepAspectRatio));
    }
}

void frmPrincipal::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The arrows are drawn in the palette's ink: a new palette (a dark desktop theme) draws them
    // again. The last arrow button made tells that they all exist.
    if (event->type() == QEvent::PaletteChange && cmdDer)
        pintarFlechas();
}

// Closing asks only when something would be lost (Dibujo::sinGrabar).
void frmPrincipal::closeEvent(QCloseEvent *event)
{
    if (!dejarDibujo(QStringLiteral("salir"))) {
        event->ignore();
        return;
    }
    event->accept();
}

bool frmPrincipal::dejarDibujo(const QString &accion)
{
    return !m_dibujo.sinGrabar() ||
           MsgBox(this,
                  QStringLiteral("El dibujo no se grabó en la fuente. ¿Desea %1 igualmente?")
                      .arg(accion),
                  MsgBoxButtons::YesNo, {}, MsgBoxResult::No) != MsgBoxResult::No;
}

void frmPrincipal::ordenTeclado()
{
    QList<QWidget *> order;
    for (int c = 1; c <= Columnas; ++c) {
        for (int r = 1; r <= Filas; ++r)
            order << chk[r - 1][c - 1];
    }
    order << cmdIzq << cmdDer << cmdBorrar << cmdLlenar << cboCarac << txtArch << filArchivos
          << cmdLeer << cmdGrabar << cmdReflejoV << cmdArr << cmdAba << cmdRotarIzq << cmdRotarDer
          << cmdReflejoH << cmdAyuda << cmdCrear << cmdDeshacer << cmdRehacer << cmdCopiar
          << cmdPegar << cmdInvertir << cmdImportar;
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void frmPrincipal::conectar()
{
    connect(cmdAyuda, &QPushButton::clicked, this, &frmPrincipal::cmdAyuda_Click);
    connect(cmdCrear, &QPushButton::clicked, this, &frmPrincipal::cmdCrear_Click);
    connect(cmdGrabar, &QPushButton::clicked, this, &frmPrincipal::cmdGrabar_Click);
    connect(cmdLeer, &QPushButton::clicked, this, &frmPrincipal::cmdLeer_Click);
    connect(cmdLlenar, &QPushButton::clicked, this, &frmPrincipal::cmdLlenar_Click);
    connect(cmdBorrar, &QPushButton::clicked, this, &frmPrincipal::cmdBorrar_Click);
    connect(cmdArr, &QPushButton::clicked, this, &frmPrincipal::cmdArr_Click);
    connect(cmdAba, &QPushButton::clicked, this, &frmPrincipal::cmdAba_Click);
    connect(cmdIzq, &QPushButton::clicked, this, &frmPrincipal::cmdIzq_Click);
    connect(cmdDer, &QPushButton::clicked, this, &frmPrincipal::cmdDer_Click);
    connect(cmdReflejoH, &QPushButton::clicked, this, &frmPrincipal::cmdReflejoH_Click);
    connect(cmdReflejoV, &QPushButton::clicked, this, &frmPrincipal::cmdReflejoV_Click);
    connect(cmdRotarIzq, &QPushButton::clicked, this, &frmPrincipal::cmdRotarIzq_Click);
    connect(cmdRotarDer, &QPushButton::clicked, this, &frmPrincipal::cmdRotarDer_Click);
    connect(cmdInvertir, &QPushButton::clicked, this, &frmPrincipal::cmdInvertir_Click);
    connect(cmdCopiar, &QPushButton::clicked, this, &frmPrincipal::cmdCopiar_Click);
    connect(cmdPegar, &QPushButton::clicked, this, &frmPrincipal::cmdPegar_Click);
    connect(cmdImportar, &QPushButton::clicked, this, &frmPrincipal::cmdImportar_Click);
    connect(filArchivos, &shared::FileListBox::fileChosen, this, &frmPrincipal::filArchivos_Click);
    for (int r = 1; r <= Filas; ++r) {
        for (int c = 1; c <= Columnas; ++c)
            connect(chk[r - 1][c - 1], &QCheckBox::clicked, this,
                    [this, r, c] { chk_Click(r, c); });
    }
    connect(cmdDeshacer, &QPushButton::clicked, this, &frmPrincipal::cmdDeshacer_Click);
    connect(cmdRehacer, &QPushButton::clicked, this, &frmPrincipal::cmdRehacer_Click);
    connect(&m_dibujo, &Dibujo::cambiado, this, &frmPrincipal::mostrarDibujo);
    connect(&m_historial, &QUndoStack::indexChanged, this, &frmPrincipal::actualizarControles);
    // Inside the work-file field these keys undo, copy and paste its text, as in any text field:
    // the field takes them before the window's shortcuts.
    const auto atajo = [this](const QKeySequence &keys, void (frmPrincipal::*slot)()) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, slot);
    };
    atajo(QKeySequence(Qt::CTRL | Qt::Key_Z), &frmPrincipal::cmdDeshacer_Click);
    atajo(QKeySequence(Qt::CTRL | Qt::Key_Y), &frmPrincipal::cmdRehacer_Click);
    atajo(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), &frmPrincipal::cmdRehacer_Click);
    atajo(QKeySequence::Copy, &frmPrincipal::cmdCopiar_Click);
    atajo(QKeySequence::Paste, &frmPrincipal::cmdPegar_Click);
    connect(tiraFuente, &TiraFuente::caracterElegido, this, &frmPrincipal::tiraFuente_Click);
    connect(tiraFuente, &TiraFuente::caracterPedido, this, &frmPrincipal::tiraFuente_DblClick);
    connect(cboCarac, &QComboBox::currentIndexChanged, tiraFuente, &TiraFuente::setElegido);
    connect(tiraFuente, &TiraFuente::refrescada, this, &frmPrincipal::rotularTira);
    connect(txtArch, &QLineEdit::textChanged, this, &frmPrincipal::seguirArchivo);
    txtArch->installEventFilter(this);
    cliente->installEventFilter(this);
    for (const auto &fila : chk) {
        for (QCheckBox *celda : fila)
            celda->installEventFilter(this);
    }
}

void frmPrincipal::Form_Load()
{
    shared::cargarMarca(imgPondeco, lblPondeco, m_carpetaTrabajo);

    // A working folder without its font folder gets one, so that "Crear" has a place to write.
    m_carpetaFuentes = m_carpetaTrabajo + QStringLiteral("/tipografias");
    QDir().mkpath(m_carpetaFuentes);
    filArchivos->setFolder(m_carpetaFuentes, {QStringLiteral("*.ffg")});

    cboCarac->addItems(mdlArchivos::caracteresEditables());
    cboCarac->setCurrentIndex(-1);
    tiraFuente->setCaracteres(mdlArchivos::caracteresEditables());
    seguirArchivo();
    actualizarControles();
    chk[0][0]->setFocus();
}

bool frmPrincipal::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cliente && event->type() == QEvent::Resize)
        colocar();
    if (auto *celda = qobject_cast<QCheckBox *>(watched); celda && celda->parent() == cliente) {
        if (trazoDeRaton(celda, event))
            return true;
    }
    if (watched == txtArch && event->type() == QEvent::FocusOut) {
        // Leaving the field for another control of this window; a message box or another
        // window taking the focus is not leaving it.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            txtArch_LostFocus();
    }
    return QWidget::eventFilter(watched, event);
}

void frmPrincipal::mostrarDibujo()
{
    const GlyphGrid &g = m_dibujo.grid();
    for (int c = 1; c <= Columnas; ++c) {
        for (int r = 1; r <= Filas; ++r)
            chk[r - 1][c - 1]->setChecked(g.at(r, c));
    }
}

bool frmPrincipal::trazoDeRaton(QCheckBox *celda, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // A double click is two clicks, each turning the cell over.
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        terminarTrazo();
        const QPoint punto = celda->mapTo(cliente, mouse->position().toPoint());
        const QPoint rc = celdaEn(punto);
        if (rc.isNull())
            return false;
        celda->setFocus(Qt::MouseFocusReason);
        m_trazo = {true, !m_dibujo.grid().at(rc.x(), rc.y()), m_dibujo.grid(), punto};
        pintarHasta(punto, punto);
        return true;
    }
    case QEvent::MouseMove: {
        if (!m_trazo.activo)
            return false;
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The release was lost (another window took the mouse): the stroke ended there.
        if (!(mouse->buttons() & Qt::LeftButton)) {
            terminarTrazo();
            return false;
        }
        const QPoint punto = celda->mapTo(cliente, mouse->position().toPoint());
        pintarHasta(m_trazo.ultimo, punto);
        m_trazo.ultimo = punto;
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_trazo.activo || mouse->button() != Qt::LeftButton)
            return false;
        pintarHasta(m_trazo.ultimo, celda->mapTo(cliente, mouse->position().toPoint()));
        terminarTrazo();
        return true;
    }
    default:
        return false;
    }
}

QPoint frmPrincipal::celdaEn(QPoint punto) const
{
    // The cells stand on an even pitch from the first; each is a pixel wider than the pitch.
    const QPoint origen = chk[0][0]->pos();
    const int x = punto.x() - origen.x();
    const int y = punto.y() - origen.y();
    if (x < 0 || y < 0 || x > m_pasoGrilla * Columnas || y > m_pasoGrilla * Filas)
        return {};
    return {std::min(y / m_pasoGrilla + 1, Filas), std::min(x / m_pasoGrilla + 1, Columnas)};
}

void frmPrincipal::pintarHasta(QPoint desde, QPoint hasta)
{
    // A quick stroke moves several cells between two events: every cell on the segment gets
    // painted, at steps of a quarter of the pitch.
    const QPoint paso = hasta - desde;
    const int pasos = std::max(1, std::max(std::abs(paso.x()), std::abs(paso.y())) * 4 /
                                      std::max(1, m_pasoGrilla));
    for (int i = 0; i <= pasos; ++i) {
        const QPoint punto = desde + paso * i / pasos;
        const QPoint rc = celdaEn(punto);
        if (!rc.isNull())
            m_dibujo.set(rc.x(), rc.y(), m_trazo.valor);
    }
}

void frmPrincipal::terminarTrazo()
{
    if (!m_trazo.activo)
        return;
    m_trazo.activo = false;
    m_historial.registrar(m_trazo.antes);
}

template <typename F> void frmPrincipal::cambiarDibujo(F cambio)
{
    terminarTrazo();
    const GlyphGrid antes = m_dibujo.grid();
    cambio();
    m_historial.registrar(antes);
}

void frmPrincipal::transformar(Dibujo::Transformacion transformacion)
{
    cambiarDibujo([&] { m_dibujo.transformar(transformacion); });
}

// A click the grid's stroke did not take (the keyboard's Space): the check box has changed,
// and the drawing takes its value.
void frmPrincipal::chk_Click(int r, int c)
{
    cambiarDibujo([&] { m_dibujo.set(r, c, chk[r - 1][c - 1]->isChecked()); });
}

void frmPrincipal::actualizarControles()
{
    cmdDeshacer->setEnabled(m_historial.canUndo());
    cmdRehacer->setEnabled(m_historial.canRedo());
}

void frmPrincipal::seguirArchivo()
{
    const QString nombre = txtArch->text();
    tiraFuente->setArchivo(nombre.isEmpty() ? QString()
                                            : mdlArchivos::rutaArchivo(m_carpetaFuentes, nombre));
}

// Names the file the strip shows and how many of the list's characters it holds.
void frmPrincipal::rotularTira()
{
    const QString nombre = txtArch->text();
    if (nombre.isEmpty()) {
        lblTira->setText(QStringLiteral("Sin archivo de trabajo"));
        return;
    }
    const QString cuenta = QStringLiteral(": %1 de %2 caracteres")
                               .arg(tiraFuente->presentes())
                               .arg(tiraFuente->cantidad());
    const int espacio = lblTira->width() - lblTira->fontMetrics().horizontalAdvance(cuenta);
    lblTira->setText(lblTira->fontMetrics().elidedText(nombre, Qt::ElideMiddle, espacio) + cuenta);
}

void frmPrincipal::cmdDeshacer_Click()
{
    terminarTrazo();
    m_historial.undo();
}

void frmPrincipal::cmdRehacer_Click()
{
    terminarTrazo();
    m_historial.redo();
}

void frmPrincipal::tiraFuente_Click(int indice)
{
    cboCarac->setCurrentIndex(indice);
}

// A double-click reads the character it chose, as "Leer" does, but a drawing that was not stored
// is not lost without asking.
void frmPrincipal::tiraFuente_DblClick(int indice)
{
    cboCarac->setCurrentIndex(indice);
    leer(true);
}

void frmPrincipal::cambiar(qint16 valor)
{
    cambiarDibujo([&] { m_dibujo.cambiar(valor); });
}

QString frmPrincipal::caracterElegido() const
{
    return cboCarac->currentIndex() < 0 ? QString() : cboCarac->currentText();
}

void frmPrincipal::mostrarResultado(mdlArchivos::Resultado resultado, const QString &nombre,
                                    const QString &caracter)
{
    using mdlArchivos::Resultado;
    switch (resultado) {
    case Resultado::Hecho:
        return;
    case Resultado::FaltaNombre:
        MsgBox(this, QStringLiteral("Debe escribir un nombre para el archivo."));
        break;
    case Resultado::FaltaArchivo:
        MsgBox(this, QStringLiteral("Debe seleccionar un archivo de trabajo."));
        break;
    case Resultado::NoExiste:
        MsgBox(this, QStringLiteral("El archivo \"%1\" no existe.")
                         .arg(rutaMostrada(mdlArchivos::rutaArchivo(m_carpetaFuentes, nombre))));
        break;
    case Resultado::Inaccesible: {
        const QString ruta = mdlArchivos::rutaArchivo(m_carpetaFuentes, nombre);
        MsgBox(this, noSePuedeLeer(ruta, shared::probarLectura(ruta)));
        break;
    }
    case Resultado::YaExiste:
        MsgBox(this, QStringLiteral("El archivo ya existe."));
        break;
    case Resultado::NoSePuedeCrear:
        MsgBox(this, QStringLiteral("No se puede crear el archivo \"%1\". Escriba otro nombre.")
                         .arg(nombre));
        break;
    case Resultado::FaltaCaracter:
        MsgBox(this, QStringLiteral("Seleccione un caracter de la lista."));
        break;
    case Resultado::FormatoInadecuado:
        MsgBox(this, kFormatoInadecuado);
        break;
    case Resultado::NoEstaElCaracter:
        MsgBox(this, QStringLiteral("El carácter ") + caracter +
                         QStringLiteral(" no está en el archivo."));
        break;
    case Resultado::Lleno:
        MsgBox(this, QStringLiteral("El archivo está lleno: no admite más caracteres."));
        break;
    case Resultado::SoloLectura:
        MsgBox(this,
               QStringLiteral("No se puede escribir el archivo.") + QLatin1Char('\n') +
                   QStringLiteral("\"%1\": verifique que ni la carpeta ni el archivo sean de "
                                  "solo lectura.")
                       .arg(rutaMostrada(mdlArchivos::rutaArchivo(m_carpetaFuentes, nombre))));
        break;
    case Resultado::NoSePuedeEscribir:
        MsgBox(this, noSeGuardo(mdlArchivos::rutaArchivo(m_carpetaFuentes, nombre), {}));
        break;
    }
    if (mdlArchivos::esDelNombre(resultado))
        txtArch->setFocus();
}

void frmPrincipal::txtArch_LostFocus()
{
    if (m_enReglaNombre)
        return;
    const mdlArchivos::ReglaNombre regla = mdlArchivos::aplicarReglaNombre(txtArch->text());
    if (regla.extensionErronea.isEmpty()) {
        if (regla.nombre != txtArch->text())
            txtArch->setText(regla.nombre);
        return;
    }
    m_enReglaNombre = true;
    MsgBox(this, QStringLiteral("La extensión del archivo (") + regla.extensionErronea +
                     QStringLiteral(") no es correcta. Puede escribir el nombre sin extensión."));
    txtArch->setFocus();
    m_enReglaNombre = false;
}

void frmPrincipal::filArchivos_Click(const QString &nombre)
{
    const QString ruta = mdlArchivos::rutaArchivo(m_carpetaFuentes, nombre);
    const shared::FalloLectura fallo = shared::chequearFuente(ruta);
    if (fallo == shared::FalloLectura::Malformado) {
        mostrarResultado(mdlArchivos::Resultado::FormatoInadecuado);
        return;
    }
    if (fallo != shared::FalloLectura::Ninguno) {
        MsgBox(this, noSePuedeLeer(ruta, fallo));
        return;
    }
    txtArch->setText(nombre);
    marcarEnLista(nombre);
}

// Marked in the list too when the name comes from elsewhere than a click in it.
void frmPrincipal::marcarEnLista(const QString &nombre)
{
    const auto items = filArchivos->findItems(nombre, Qt::MatchExactly);
    if (!items.isEmpty() && filArchivos->currentItem() != items.first())
        filArchivos->setCurrentItem(items.first());
}

void frmPrincipal::cmdAyuda_Click()
{
    shared::abrirAyuda(this, m_carpetaTrabajo, QStringLiteral("ayuda/editor.html"));
}

void frmPrincipal::cmdCrear_Click()
{
    const QString nombre = txtArch->text();
    const mdlArchivos::Resultado resultado = mdlArchivos::crearArchivo(m_carpetaFuentes, nombre);
    if (resultado == mdlArchivos::Resultado::Hecho) {
        filArchivos->refresh();
        marcarEnLista(nombre);
        seguirArchivo();
    }
    mostrarResultado(resultado, nombre);
}

void frmPrincipal::cmdGrabar_Click()
{
    const QString nombre = txtArch->text();
    const mdlArchivos::PlanGrabar plan =
        mdlArchivos::planGrabar(m_carpetaFuentes, nombre, caracterElegido());
    if (plan.resultado != mdlArchivos::Resultado::Hecho) {
        mostrarResultado(plan.resultado, nombre);
        return;
    }
    if (plan.existente &&
        MsgBox(this, QStringLiteral("El caracter ya existe, desea sobreescribirlo?"),
               MsgBoxButtons::YesNo,
               QStringLiteral("Sobreescribe el caracter?")) == MsgBoxResult::No)
        return;
    QString motivo;
    const mdlArchivos::Resultado resultado = mdlArchivos::grabar(plan, m_dibujo.glifo(), &motivo);
    if (resultado == mdlArchivos::Resultado::Hecho) {
        m_dibujo.alDia();
        seguirArchivo();
    }
    if (resultado == mdlArchivos::Resultado::NoSePuedeEscribir) {
        MsgBox(this, noSeGuardo(plan.ruta, motivo));
        return;
    }
    mostrarResultado(resultado, nombre);
}

void frmPrincipal::cmdLeer_Click()
{
    leer(false);
}

void frmPrincipal::leer(bool preguntar)
{
    const QString nombre = txtArch->text();
    const QString caracter = caracterElegido();
    const mdlArchivos::Lectura lectura =
        mdlArchivos::leerCaracter(m_carpetaFuentes, nombre, caracter);
    if (lectura.resultado == mdlArchivos::Resultado::Hecho) {
        if (preguntar && !dejarDibujo(QStringLiteral("leer el carácter %1").arg(caracter)))
            return;
        cambiarDibujo([&] { m_dibujo.leer(lectura.glifo); });
    }
    mostrarResultado(lectura.resultado, nombre, caracter);
}

void frmPrincipal::cmdLlenar_Click()
{
    cambiar(1);
}

void frmPrincipal::cmdBorrar_Click()
{
    cambiar(0);
}

void frmPrincipal::cmdArr_Click()
{
    transformar(desplazarArriba);
}

void frmPrincipal::cmdAba_Click()
{
    transformar(desplazarAbajo);
}

void frmPrincipal::cmdIzq_Click()
{
    transformar(desplazarIzquierda);
}

void frmPrincipal::cmdDer_Click()
{
    transformar(desplazarDerecha);
}

void frmPrincipal::cmdReflejoH_Click()
{
    transformar(reflejoHorizontal);
}

void frmPrincipal::cmdReflejoV_Click()
{
    transformar(reflejoVertical);
}

void frmPrincipal::cmdRotarIzq_Click()
{
    transformar(rotarIzquierda);
}

void frmPrincipal::cmdRotarDer_Click()
{
    transformar(rotarDerecha);
}

void frmPrincipal::cmdInvertir_Click()
{
    transformar(invertir);
}

// Importing needs the work file, checked as a click in the file list checks it. Afterwards the
// strip shows what was stored; and when the chosen character was among it and the grid held no
// drawing of the user's own, the grid shows the new design as "Leer" would.
void frmPrincipal::cmdImportar_Click()
{
    terminarTrazo();
    const QString nombre = txtArch->text();
    if (nombre.isEmpty()) {
        mostrarResultado(mdlArchivos::Resultado::FaltaArchivo);
        return;
    }
    const QString ruta = mdlArchivos::rutaArchivo(m_carpetaFuentes, nombre);
    if (const mdlArchivos::Resultado r = mdlArchivos::ExisteArchivo(ruta);
        r != mdlArchivos::Resultado::Hecho) {
        mostrarResultado(r, nombre);
        return;
    }
    if (shared::chequearFuente(ruta) != shared::FalloLectura::Ninguno) {
        mostrarResultado(mdlArchivos::Resultado::FormatoInadecuado);
        return;
    }
    frmImportar dialogo(m_carpetaFuentes, nombre, this);
    dialogo.exec();
    seguirArchivo();
    const QString caracter = caracterElegido();
    if (!caracter.isEmpty() && dialogo.guardados().contains(caracter) && !m_dibujo.sinGrabar()) {
        const mdlArchivos::Lectura lectura =
            mdlArchivos::leerCaracter(m_carpetaFuentes, nombre, caracter);
        if (lectura.resultado == mdlArchivos::Resultado::Hecho)
            cambiarDibujo([&] { m_dibujo.leer(lectura.glifo); });
    }
}

void frmPrincipal::cmdCopiar_Click()
{
    terminarTrazo();
    QGuiApplication::clipboard()->setMimeData(m_dibujo.copia(caracterElegido()).release());
}

// A drawing on the clipboard replaces the grid's as one change; text that is no drawing, or one
// too large, is refused with its reason and the grid stays.
void frmPrincipal::cmdPegar_Click()
{
    QString error;
    cambiarDibujo([&] { error = m_dibujo.pegar(QGuiApplication::clipboard()->mimeData()); });
    if (!error.isEmpty())
        MsgBox(this, error);
}

} // namespace glyph
