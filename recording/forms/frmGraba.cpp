#include "recording/forms/frmGraba.h"

#include "shared/forms/Controles.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

namespace recording
{

using shared::boton;
using shared::control;

frmGraba::frmGraba(QWidget *principal)
    : QWidget(principal, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                             Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmGraba"));
    setWindowTitle(QStringLiteral("Grabación"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(shared::tw(6630), shared::tw(4560));
    setStyleSheet(shared::estiloMarcos());

    frmEstado = control<QGroupBox>(this, "frmEstado", 120, 120, 6390, 3495);
    frmEstado->setTitle(QStringLiteral("Estado de la grabación"));
    txtLog = control<QPlainTextEdit>(frmEstado, "txtLog", 120, 300, 6150, 2505);
    txtLog->setReadOnly(true);
    txtLog->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    txtLog->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The outcome in a line of its own (wrapped on two when long), under the log, once the
    // recording has ended.
    lblResultado = control<QLabel>(frmEstado, "lblResultado", 120, 2835, 6150, 540);
    lblResultado->setTextFormat(Qt::PlainText);
    lblResultado->setWordWrap(true);
    lblResultado->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblResultado->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblProgreso = control<QLabel>(this, "lblProgreso", 120, 3780, 4935, 285);
    lblProgreso->setTextFormat(Qt::PlainText);
    lblProgreso->setText(QStringLiteral("Grabando"));
    cmdCerrar = boton(this, "cmdCerrar", QStringLiteral("Cerrar"), 5295, 3720, 1215, 375,
                      QStringLiteral("Cierra la ventana."));
    cmdCerrar->hide();

    connect(cmdCerrar, &QPushButton::clicked, this, &frmGraba::cmdCerrar_Click);

    m_refresco.setSingleShot(true);
    m_refresco.setInterval(200);
    connect(&m_refresco, &QTimer::timeout, this, &frmGraba::mostrarPendiente);
}

void frmGraba::iniciar()
{
    m_grabando = true;
    cmdCerrar->hide();
    m_refresco.stop();
    m_logPendiente.clear();
    m_hayProgreso = false;
    txtLog->clear();
    lblResultado->clear();
    lblResultado->setToolTip({});
    show();
    raise();
    activateWindow();
}

void frmGraba::setProgreso(const QString &texto)
{
    m_progresoPendiente = texto;
    m_hayProgreso = true;
    if (!m_refresco.isActive())
        m_refresco.start();
}

bool frmGraba::LogLine(const QString &texto, bool nuevaLinea)
{
    m_logPendiente.append({texto, nuevaLinea});
    if (!m_refresco.isActive())
        m_refresco.start();
    return true;
}

void frmGraba::mostrarPendiente()
{
    m_refresco.stop();
    if (m_hayProgreso) {
        lblProgreso->setText(m_progresoPendiente);
        m_hayProgreso = false;
    }
    if (m_logPendiente.isEmpty())
        return;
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
    mostrarPendiente();
    // A cause longer than two lines (many processes holding the port) is cut short; its whole
    // text is the tooltip.
    const QString texto = textoResultado(resultado);
    const QFontMetrics medida = lblResultado->fontMetrics();
    const int lineas = qMax(1, lblResultado->height() / medida.lineSpacing());
    lblResultado->setText(medida.elidedText(texto, Qt::ElideRight,
                                            lineas * lblResultado->width() - medida.averageCharWidth() * 8));
    lblResultado->setToolTip(texto);
    m_grabando = false;
    cmdCerrar->show();
    cmdCerrar->setFocus();
}

QString frmGraba::log()
{
    mostrarPendiente();
    return txtLog->toPlainText();
}

QString frmGraba::resultado() const
{
    return lblResultado->toolTip();
}

QString frmGraba::progreso()
{
    mostrarPendiente();
    return lblProgreso->text();
}

void frmGraba::cmdCerrar_Click()
{
    mostrarPendiente();
    cmdCerrar->hide();
    lblProgreso->clear();
    hide();
    if (QWidget *principal = parentWidget())
        principal->activateWindow();
    Q_EMIT cerrado();
}

// The close box and Escape act as Cerrar, and like it only once the recording has ended.
void frmGraba::closeEvent(QCloseEvent *event)
{
    event->ignore();
    if (!m_grabando && isVisible())
        cmdCerrar_Click();
}

void frmGraba::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        if (!m_grabando)
            cmdCerrar_Click();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace recording
