#include "tools/cartel/forms/Ventana.h"

#include "tools/cartel/core/Memoria.h"

#include "shared/forms/MsgBox.h"
#include "sign/core/Lenguaje.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMutexLocker>
#include <QScreen>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>

namespace cartel
{
namespace
{

/// The decoded paragraphs: room for a few lines; a longer memory (a turnero's hundred numbers)
/// scrolls instead of making the window taller. A window made taller gives it the room.
class ListaParrafos : public QPlainTextEdit
{
public:
    using QPlainTextEdit::QPlainTextEdit;

    QSize sizeHint() const override { return {QPlainTextEdit::sizeHint().width(), alto(5)}; }
    QSize minimumSizeHint() const override
    {
        return {QPlainTextEdit::minimumSizeHint().width(), alto(3)};
    }

private:
    int alto(int lineas) const
    {
        return lineas * fontMetrics().height() + 2 * frameWidth() +
               2 * int(document()->documentMargin());
    }
};

} // namespace

QString textoDecodificado(const QByteArray &datos)
{
    const QList<Parrafo> parrafos = decodificar(datos);
    if (parrafos.isEmpty())
        return QStringLiteral("Memoria vacía");
    QStringList partes;
    for (qsizetype n = 0; n < parrafos.size(); ++n) {
        const Parrafo &parrafo = parrafos[n];
        QString texto = QStringLiteral("Párrafo %1: %2").arg(n + 1).arg(resumenParrafo(parrafo));
        const QStringList efectos = efectosParrafo(parrafo);
        if (!efectos.isEmpty())
            texto += QStringLiteral(" (%1)").arg(efectos.join(QStringLiteral(", ")));
        partes << texto;
    }
    return partes.join(QLatin1Char('\n'));
}

VentanaCartel::VentanaCartel(int ancho, const QString &cargada, std::function<void()> alCerrar)
    : m_ancho(ancho), m_cargada(cargada), m_alCerrar(std::move(alCerrar))
{
    setWindowTitle(QStringLiteral("Cartel virtual"));
    pantalla = new shared::PantallaCartel(ancho, this);
    pantalla->setObjectName(QStringLiteral("pantalla"));
    pantalla->setAjustable(true);
    txtDecodificado = new ListaParrafos(this);
    txtDecodificado->setObjectName(QStringLiteral("txtDecodificado"));
    txtDecodificado->setReadOnly(true);
    txtDecodificado->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    lblEstado = new QLabel(this);
    lblEstado->setObjectName(QStringLiteral("lblEstado"));
    lblEstado->setWordWrap(true);
    lblEstado->setTextFormat(Qt::PlainText);

    auto *disposicion = new QVBoxLayout(this);
    disposicion->addWidget(pantalla);
    disposicion->addWidget(txtDecodificado, 1);
    disposicion->addWidget(lblEstado);
    // Room for the two lines under a narrow display; the display's own dots at first.
    setMinimumWidth(std::max(pantalla->minimumSizeHint().width() + 24, 320));
    resize(std::max(pantalla->sizeHint().width() + 24, 480), sizeHint().height());

    m_reloj.setSingleShot(true);
    connect(&m_reloj, &QTimer::timeout, this, &VentanaCartel::siguienteCuadro);
    reproducirMemoria({});
    mostrarEstado();
}

void VentanaCartel::listo(int puerto, const QByteArray &dispositivo)
{
    const QString nombre = QString::fromLocal8Bit(dispositivo);
    QMetaObject::invokeMethod(
        this, [this, puerto, nombre] { mostrarListo(puerto, nombre); }, Qt::QueuedConnection);
}

void VentanaCartel::caida(int puerto)
{
    QMetaObject::invokeMethod(
        this,
        [this, puerto] {
            m_puerto = QStringLiteral("COM%1 (línea caída)").arg(puerto);
            mostrarEstado();
        },
        Qt::QueuedConnection);
}

void VentanaCartel::cambio(const Instantanea &memoria)
{
    {
        const QMutexLocker cerrojo(&m_mutex);
        m_pendiente = memoria;
    }
    // Bytes come faster than a window needs to hear of them: one event at a time is enough.
    if (!m_avisado.exchange(true))
        QMetaObject::invokeMethod(this, &VentanaCartel::tomarCambio, Qt::QueuedConnection);
}

void VentanaCartel::closeEvent(QCloseEvent *event)
{
    if (!m_lineaTerminada &&
        shared::MsgBox(this,
                       QStringLiteral("Si cierra el cartel virtual, las grabaciones en él fallarán "
                                      "hasta que se vuelva a iniciar.\n¿Desea cerrarlo?"),
                       shared::MsgBoxButtons::YesNo, QStringLiteral("Cartel virtual"),
                       shared::MsgBoxResult::No) != shared::MsgBoxResult::Yes) {
        event->ignore();
        return;
    }
    // The sign ends as on SIGTERM; the program ends when the line is down.
    m_lineaTerminada = true;
    m_alCerrar();
    event->accept();
}

void VentanaCartel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_colocada)
        return;
    m_colocada = true;
    // The window manager adds its frame once the window is up: placed again with it.
    QTimer::singleShot(300, this, &VentanaCartel::colocar);
}

// Within the screen's free area, frame included, in its lower right corner, beside Pasacor's
// window (which the window manager places, usually from the upper left or the centre). Where
// the window system does not let a program place its windows, it places this one too.
void VentanaCartel::colocar()
{
    const QScreen *donde = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!donde)
        return;
    const QRect libre = donde->availableGeometry();
    const QSize bordes = frameGeometry().size() - size();
    const QSize cabe = libre.size() - bordes;
    if (width() > cabe.width() || height() > cabe.height())
        resize(std::max(minimumWidth(), std::min(width(), cabe.width())),
               std::max(minimumHeight(), std::min(height(), cabe.height())));
    const QRect marco = frameGeometry();
    move(std::max(libre.left(), libre.left() + libre.width() - marco.width()),
         std::max(libre.top(), libre.top() + libre.height() - marco.height()));
}

void VentanaCartel::mostrarListo(int puerto, const QString &dispositivo)
{
    setWindowTitle(QStringLiteral("Cartel virtual — COM%1").arg(puerto));
    m_puerto = QStringLiteral("COM%1 (%2)").arg(puerto).arg(dispositivo);
    mostrarEstado();
    if (!m_colocada)
        colocar();
    show();
}

void VentanaCartel::tomarCambio()
{
    m_avisado = false;
    {
        const QMutexLocker cerrojo(&m_mutex);
        m_memoria = m_pendiente;
    }
    // The display keeps playing the old memory while a recording comes in.
    if (!m_memoria.grabando && m_memoria.datos != m_reproducida)
        reproducirMemoria(m_memoria.datos);
    mostrarEstado();
}

void VentanaCartel::mostrarEstado()
{
    const qsizetype bytes = m_memoria.datos.size();
    QString estado;
    if (m_memoria.grabando)
        estado = QStringLiteral("Grabando… %1 bytes de datos").arg(bytes);
    else if (m_memoria.grabaciones == 0 && !m_cargada.isEmpty())
        estado = QStringLiteral("Memoria cargada de %1 (%2 bytes de datos) · Esperando grabación…")
                     .arg(QFileInfo(m_cargada).fileName())
                     .arg(bytes);
    else if (m_memoria.grabaciones == 0)
        estado = QStringLiteral("Esperando grabación…");
    else if (m_memoria.completa)
        estado = QStringLiteral("Grabación completa: %1 bytes de datos").arg(bytes);
    else
        estado = QStringLiteral("Grabación incompleta: %1 bytes de datos").arg(bytes);
    lblEstado->setText(m_puerto.isEmpty() ? estado : m_puerto + QStringLiteral(" · ") + estado);
    crecerSiHaceFalta();
}

void VentanaCartel::reproducirMemoria(const QByteArray &datos)
{
    m_reproducida = datos;
    m_cuadros = sign::reproducir(datos, m_ancho);
    m_cuadro = -1;
    txtDecodificado->setPlainText(textoDecodificado(datos));
    crecerSiHaceFalta();
    siguienteCuadro();
}

// A longer state wraps onto more lines: the window grows to keep the display and the state
// whole, since a window does not grow by itself for text that wraps, as far as its screen
// lets it. The paragraphs scroll.
void VentanaCartel::crecerSiHaceFalta()
{
    int alto = layout()->totalHeightForWidth(width());
    if (const QScreen *donde = screen())
        alto = std::min(alto, donde->availableGeometry().height() -
                                  (frameGeometry().height() - height()));
    if (alto > height())
        resize(width(), alto);
}

void VentanaCartel::siguienteCuadro()
{
    if (m_cuadros.isEmpty())
        return;
    m_cuadro = (m_cuadro + 1) % m_cuadros.size();
    const sign::Cuadro &cuadro = m_cuadros[m_cuadro];
    pantalla->mostrar(cuadro.columnas);
    m_reloj.start(cuadro.ms);
}

} // namespace cartel
