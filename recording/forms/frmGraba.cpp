/*
 * Builds the recording status window and holds back what the recorder reports until the screen is
 * redrawn. `setProgreso`, `setParte`, `setAvance` and `LogLine` only store their values and start
 * a 200 ms single-shot timer; `mostrarPendiente` later copies everything stored into the widgets
 * in one pass. `iniciar` resets every buffer and widget and shows the window. `terminar` flushes
 * what is pending, shows the advice built from the result and swaps Cancelar for Cerrar. The
 * readers `log`, `progreso`, `parte` and `textoBarra` flush first, so they return what the window
 * would show now. Cerrar, Escape and the close box do nothing while `m_grabando` is true.
 */
#include "recording/forms/frmGraba.h"

#include "shared/forms/Controles.h"
#include "shared/forms/Paleta.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextCursor>

#include <climits>
#include <utility>

namespace recording
{

using shared::Ancla;
using shared::boton;
using shared::control;

namespace
{

// Colours of the advice: green when the message was recorded, red when it was not. They pass
// through `colorLegible` against the window's palette before use.
const QColor kVerde(0, 128, 0);
const QColor kRojo(192, 0, 0);

} // namespace

// `CustomizeWindowHint` makes the listed hints the only ones, so the dialog gets a title, maximize
// and close buttons but no minimize button.
frmGraba::frmGraba(QWidget *principal)
    : QWidget(principal, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                             Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmGraba"));
    setWindowTitle(QStringLiteral("Grabación"));
    // Window-modal: the parent window takes no input while this one is shown.
    setWindowModality(Qt::WindowModal);
    setStyleSheet(shared::estiloMarcos());

    frmEstado = control<QGroupBox>(this, "frmEstado", 120, 120, 6390, 3195);
    frmEstado->setTitle(QStringLiteral("Estado de la grabación"));
    txtLog = control<QPlainTextEdit>(frmEstado, "txtLog", 120, 300, 6150, 1965);
    txtLog->setReadOnly(true);
    txtLog->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    txtLog->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The outcome in a few lines of its own, under the log, once the recording has ended.
    lblResultado = control<QLabel>(frmEstado, "lblResultado", 120, 2325, 6150, 795);
    lblResultado->setTextFormat(Qt::PlainText);
    lblResultado->setWordWrap(true);
    lblResultado->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblResultado->setTextInteractionFlags(Qt::TextSelectableByMouse);
    barProgreso = control<QProgressBar>(this, "barProgreso", 120, 3420, 6390, 315);
    barProgreso->setTextVisible(true);
    barProgreso->setAlignment(Qt::AlignCenter);
    // A range of 0..1 with value 0 and no format shows an empty bar with no words until the first
    // `Avance` is flushed.
    barProgreso->setRange(0, 1);
    barProgreso->setValue(0);
    barProgreso->setFormat({});
    // The part being sent, as wide as the longest name of one, then the label that counts it.
    lblParrafo = control<QLabel>(this, "lblParrafo", 120, 3900, 1335, 285);
    lblParrafo->setTextFormat(Qt::PlainText);
    // The label is fixed at its laid-out width or at the width of "Párrafo 50 de 50" plus one
    // average character, whichever is wider, so growing counts do not shift the progress label
    // beside it.
    lblParrafo->setFixedWidth(
        qMax(lblParrafo->width(),
             lblParrafo->fontMetrics().horizontalAdvance(QStringLiteral("Párrafo 50 de 50")) +
                 lblParrafo->fontMetrics().averageCharWidth()));
    lblParrafo->hide();
    lblProgreso = control<QLabel>(this, "lblProgreso", 120, 3900, 4935, 285);
    lblProgreso->setTextFormat(Qt::PlainText);
    lblProgreso->setText(QStringLiteral("Grabando"));
    // Cerrar and Cancelar share one rectangle and are never shown together: Cancelar while
    // recording, Cerrar after `terminar`.
    cmdCerrar = boton(this, "cmdCerrar", QStringLiteral("Cerrar"), 5295, 3840, 1215, 375,
                      QStringLiteral("Cierra la ventana."));
    cmdCerrar->hide();
    cmdCancelar = boton(this, "cmdCancelar", QStringLiteral("Cancelar"), 5295, 3840, 1215, 375,
                        QStringLiteral("Detiene la grabación: no se envía nada más al cartel."));
    cmdCancelar->hide();
    // Left of Cerrar, over the end of the progress label, which is short by then.
    cmdIniciarCartel =
        boton(this, "cmdIniciarCartel", QStringLiteral("Iniciar el cartel virtual"), 2625, 3840,
              2550, 375, QStringLiteral("Inicia el cartel virtual y vuelve a grabar en él."));
    shared::ensanchar(cmdIniciarCartel);
    // After `ensanchar` may have widened it, the button is moved so its right edge sits `tw(120)`
    // left of Cerrar.
    cmdIniciarCartel->move(cmdCerrar->x() - shared::tw(120) - cmdIniciarCartel->width(),
                           cmdIniciarCartel->y());
    cmdIniciarCartel->hide();

    // The layout is the smallest size; the log takes whatever the window grows by.
    setMinimumSize(shared::tw(6630), shared::tw(4560));
    resize(minimumSize());
    m_anclas.anclar(frmEstado, Ancla{0, 0, 1, 1});
    m_anclas.anclar(txtLog, Ancla{0, 0, 1, 1});
    m_anclas.anclar(lblResultado, Ancla{0, 1, 1, 0});
    m_anclas.anclar(barProgreso, Ancla{0, 1, 1, 0});
    m_anclas.anclar(lblParrafo, Ancla{0, 1, 0, 0});
    m_anclas.anclar(lblProgreso, Ancla{0, 1, 1, 0});
    m_anclas.anclar(cmdCerrar, Ancla{1, 1, 0, 0});
    m_anclas.anclar(cmdCancelar, Ancla{1, 1, 0, 0});
    m_anclas.anclar(cmdIniciarCartel, Ancla{1, 1, 0, 0});

    connect(cmdCerrar, &QPushButton::clicked, this, &frmGraba::cmdCerrar_Click);
    connect(cmdCancelar, &QPushButton::clicked, this, &frmGraba::cmdCancelar_Click);
    connect(cmdIniciarCartel, &QPushButton::clicked, this, &frmGraba::cmdIniciarCartel_Click);

    // Single-shot: the first report after a flush starts it, and later reports only overwrite the
    // stored values until it fires. Redraws therefore come at most about five times a second.
    m_refresco.setSingleShot(true);
    m_refresco.setInterval(200);
    connect(&m_refresco, &QTimer::timeout, this, &frmGraba::mostrarPendiente);
}

void frmGraba::setCancelar(std::function<void()> cancelar)
{
    m_cancelar = std::move(cancelar);
}

// Cancelar is shown only when `setCancelar` already gave a callback, so that call must come before
// this one.
void frmGraba::iniciar()
{
    m_grabando = true;
    m_iniciarCartel = {};
    cmdIniciarCartel->hide();
    cmdCerrar->hide();
    cmdCancelar->setEnabled(true);
    cmdCancelar->setVisible(bool(m_cancelar));
    // Reports still pending from an earlier recording are dropped, not shown.
    m_refresco.stop();
    m_logPendiente.clear();
    m_hayProgreso = false;
    m_hayParte = false;
    lblParrafo->clear();
    lblParrafo->hide();
    // With the part label hidden, the progress label takes back its space.
    colocarProgreso();
    m_hayAvance = false;
    m_avance = {};
    m_consejo = {};
    txtLog->clear();
    lblResultado->clear();
    lblResultado->setToolTip({});
    barProgreso->setRange(0, 1);
    barProgreso->setValue(0);
    barProgreso->setFormat({});
    show();
    raise();
    activateWindow();
}

void frmGraba::setProgreso(const QString &texto)
{
    // Only the latest text is kept; earlier ones not yet shown are never drawn, unlike log lines,
    // which are all queued.
    m_progresoPendiente = texto;
    m_hayProgreso = true;
    if (!m_refresco.isActive())
        m_refresco.start();
}

void frmGraba::setParte(const QString &parte)
{
    m_partePendiente = parte;
    m_hayParte = true;
    if (!m_refresco.isActive())
        m_refresco.start();
}

void frmGraba::setAvance(const Avance &avance)
{
    m_avance = avance;
    m_hayAvance = true;
    if (!m_refresco.isActive())
        m_refresco.start();
}

bool frmGraba::LogLine(const QString &texto, bool nuevaLinea)
{
    m_logPendiente.append({texto, nuevaLinea});
    if (!m_refresco.isActive())
        m_refresco.start();
    // Always true: the line is queued, never refused.
    return true;
}

void frmGraba::mostrarPendiente()
{
    // Stopping here also covers direct calls from `terminar` and the readers, so a timeout already
    // due does not flush a second time for nothing.
    m_refresco.stop();
    if (m_hayProgreso) {
        lblProgreso->setText(m_progresoPendiente);
        m_hayProgreso = false;
    }
    if (m_hayParte) {
        lblParrafo->setText(m_partePendiente);
        // An empty part hides the label, and `colocarProgreso` widens the progress label into its
        // place.
        lblParrafo->setVisible(!m_partePendiente.isEmpty());
        colocarProgreso();
        m_hayParte = false;
    }
    if (m_hayAvance) {
        // One repaint for the three, with the rest of the window: a new value alone would
        // repaint the bar at once.
        barProgreso->setUpdatesEnabled(false);
        // The range is at least 1, so a total of 0 still gives a valid bar. The value is capped at
        // the total: enviados 47 of total 620 gives 47/620, and enviados 700 of 620 gives 620/620.
        // The flag given to `textoAvance` is true once the recording has ended.
        barProgreso->setRange(0, int(qMax<qint64>(1, m_avance.total)));
        barProgreso->setValue(int(qMin(m_avance.enviados, m_avance.total)));
        barProgreso->setFormat(QStringLiteral("Mensaje: ") + textoAvance(m_avance, !m_grabando));
        barProgreso->setUpdatesEnabled(true);
        m_hayAvance = false;
    }
    if (m_logPendiente.isEmpty())
        return;
    // When `nueva` is set, `insertBlock` starts a new line before the text; otherwise the text
    // continues the last line. So ("Enviando", true) followed by ("…", false) shows as one line.
    // The cursor is then put at the end so the view scrolls there.
    QTextCursor cursor(txtLog->document());
    cursor.movePosition(QTextCursor::End);
    for (const Linea &linea : std::as_const(m_logPendiente)) {
        if (linea.nueva)
            cursor.insertBlock();
        cursor.insertText(linea.texto);
    }
    m_logPendiente.clear();
    txtLog->setTextCursor(cursor);
    txtLog->ensureCursorVisible();
}

void frmGraba::terminar(const Resultado &resultado)
{
    m_grabando = false;
    // The last progress, as it stands: the bytes that went, with no time left.
    m_hayAvance = m_hayAvance || m_avance.total > 0;
    // Flushed before the advice, so the log and bar are complete when the outcome appears.
    mostrarPendiente();
    m_consejo = consejo(resultado);
    mostrarConsejo();
    cmdCancelar->hide();
    cmdCerrar->show();
    cmdCerrar->setFocus();
}

void frmGraba::mostrarConsejo()
{
    // Nothing to show: `iniciar` already cleared the label.
    if (m_consejo.texto.isEmpty())
        return;
    QPalette colores;
    colores.setColor(QPalette::WindowText,
                     shared::colorLegible(m_consejo.grabado ? kVerde : kRojo, palette()));
    lblResultado->setPalette(colores);

    // Advice longer than its lines (many programs holding the port) is cut short at a word;
    // its whole text is the tooltip.
    const QFontMetrics medida = lblResultado->fontMetrics();
    // A box as wide as the label with unbounded height; `cabe` compares the wrapped text's height
    // with the label's own height.
    const QRect caja(0, 0, lblResultado->width(), INT_MAX);
    const auto cabe = [&](const QString &texto) {
        return medida.boundingRect(caja, Qt::TextWordWrap, texto).height() <=
               lblResultado->height();
    };
    QString texto = m_consejo.texto;
    if (!cabe(texto)) {
        QStringList palabras = texto.split(QLatin1Char(' '));
        const QString puntos(QChar(0x2026));
        // Trailing words are dropped until the text plus "…" fits or only one word is left; that
        // last word may still overflow.
        while (palabras.size() > 1 && !cabe(palabras.join(QLatin1Char(' ')) + puntos))
            palabras.removeLast();
        texto = palabras.join(QLatin1Char(' ')) + puntos;
    }
    lblResultado->setText(texto);
    // A tooltip only when the text was cut; otherwise it is cleared.
    lblResultado->setToolTip(texto == m_consejo.texto ? QString() : m_consejo.texto);
}

// Ignored while recording. Otherwise it replaces the advice text but keeps `m_consejo.grabado` as
// `terminar` set it.
void frmGraba::ofrecerCartelVirtual(std::function<void()> iniciar)
{
    if (m_grabando)
        return;
    m_iniciarCartel = std::move(iniciar);
    m_consejo.texto = QStringLiteral("El cartel NO quedó grabado: el cartel virtual está cerrado. "
                                     "Inícielo con «Iniciar el cartel virtual» y se vuelve a "
                                     "grabar en él.");
    mostrarConsejo();
    cmdIniciarCartel->show();
    cmdIniciarCartel->setFocus();
}

void frmGraba::cmdIniciarCartel_Click()
{
    if (m_grabando || !m_iniciarCartel)
        return;
    // The callback is taken out before it runs, so one offer starts the virtual sign at most once.
    const std::function<void()> iniciar = std::exchange(m_iniciarCartel, {});
    cmdIniciarCartel->hide();
    iniciar();
}

void frmGraba::cmdCancelar_Click()
{
    if (!m_grabando || !m_cancelar)
        return;
    // Disabled so the callback runs once per recording; `iniciar` enables it again.
    cmdCancelar->setEnabled(false);
    m_cancelar();
}

QString frmGraba::log()
{
    mostrarPendiente();
    return txtLog->toPlainText();
}

QString frmGraba::progreso()
{
    mostrarPendiente();
    return lblProgreso->text();
}

QString frmGraba::parte()
{
    mostrarPendiente();
    // `isVisibleTo(this)` rather than `isVisible`, so the answer does not depend on whether the
    // window itself is shown.
    return lblParrafo->isVisibleTo(this) ? lblParrafo->text() : QString();
}

QString frmGraba::textoBarra()
{
    mostrarPendiente();
    return barProgreso->text();
}

void frmGraba::colocarProgreso()
{
    // The right edge stays put and the left edge moves. With the part label shown at x 120 and
    // width 150, its right is 269, so the progress label starts at 270. Without it, the progress
    // label starts at x 120.
    const int derecha = lblProgreso->geometry().right();
    const int izquierda =
        lblParrafo->isVisibleTo(this) ? lblParrafo->geometry().right() + 1 : lblParrafo->x();
    lblProgreso->setGeometry(izquierda, lblProgreso->y(), derecha - izquierda + 1,
                             lblProgreso->height());
}

void frmGraba::cmdCerrar_Click()
{
    // Flushed first so the readers, called after closing, still see the final log.
    mostrarPendiente();
    cmdCerrar->hide();
    cmdIniciarCartel->hide();
    m_iniciarCartel = {};
    lblProgreso->clear();
    hide();
    if (QWidget *principal = parentWidget())
        principal->activateWindow();
    Q_EMIT cerrado();
}

// The close box and Escape act as Cerrar, and like it only once the recording has ended.
void frmGraba::closeEvent(QCloseEvent *event)
{
    // Always ignored: the window is only hidden, through `cmdCerrar_Click`. The `isVisible` check
    // keeps `cerrado` from being emitted for a window already hidden.
    event->ignore();
    if (!m_grabando && isVisible())
        cmdCerrar_Click();
}

void frmGraba::keyPressEvent(QKeyEvent *event)
{
    // Escape never reaches the default handling, even while recording.
    if (event->key() == Qt::Key_Escape) {
        if (!m_grabando)
            cmdCerrar_Click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmGraba::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The anchors receive the growth over the minimum size. The progress label and the cut advice
    // both depend on widths, so they are laid out again.
    m_anclas.ajustar(size() - minimumSize());
    colocarProgreso();
    mostrarConsejo();
}

// A change of the desktop's theme: the advice takes the colour that reads on the new one.
void frmGraba::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The advice's colour comes from `colorLegible` against the palette, so a new palette needs a
    // new colour.
    if (event->type() == QEvent::PaletteChange)
        mostrarConsejo();
}

} // namespace recording
