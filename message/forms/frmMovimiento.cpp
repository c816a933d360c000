#include "message/forms/frmMovimiento.h"

#include "message/core/Grabaciones.h"

#include "shared/forms/Anclas.h"
#include "shared/forms/Controles.h"
#include "shared/forms/PantallaCartel.h"
#include "sign/core/Lenguaje.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace message
{

namespace
{

// Seconds with one decimal, written with a comma as the Spanish interface writes them.
QString segundos(qint64 ms)
{
    return QString::number(double(ms) / 1000.0, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}

QPushButton *botonMovimiento(QWidget *parent, const char *name, const QString &caption,
                             const QString &tooltip)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromUtf8(name));
    b->setToolTip(tooltip);
    b->setAutoDefault(false);
    return b;
}

} // namespace

frmMovimiento::frmMovimiento(std::function<DatosQueCaben()> datos, QWidget *principal)
    : QWidget(principal, Qt::Window), m_datos(std::move(datos))
{
    setObjectName(QStringLiteral("frmMovimiento"));
    setWindowTitle(QStringLiteral("Ver en movimiento"));

    pantalla = new shared::PantallaCartel(sign::AnchoPantalla, this);
    pantalla->setObjectName(QStringLiteral("pantalla"));
    // A larger window shows larger dots; the lines and buttons stay under the display.
    pantalla->setAjustable(true);
    pantalla->setAccessibleName(QStringLiteral("El cartel"));

    // The sign's own times are not known: the virtual sign's are the reference.
    lblAviso = new QLabel(this);
    lblAviso->setObjectName(QStringLiteral("lblAviso"));
    lblAviso->setWordWrap(true);
    lblAviso->setText(QStringLiteral(
        "El mensaje guardado, como lo muestra el cartel virtual. Los tiempos son aproximados: "
        "el cartel puede hacer cada efecto un poco más rápido o más lento."));

    lblRecorte = new QLabel(this);
    lblRecorte->setObjectName(QStringLiteral("lblRecorte"));
    lblRecorte->setTextFormat(Qt::PlainText);
    lblRecorte->setWordWrap(true);
    lblRecorte->hide();

    lblPosicion = new QLabel(this);
    lblPosicion->setObjectName(QStringLiteral("lblPosicion"));
    lblPosicion->setTextFormat(Qt::PlainText);
    lblPosicion->setWordWrap(true);

    cmdPausa = botonMovimiento(this, "cmdPausa", QStringLiteral("Pausa"),
                               QStringLiteral("Detiene el mensaje o lo hace seguir."));
    cmdPaso = botonMovimiento(this, "cmdPaso", QStringLiteral("Paso"),
                              QStringLiteral("Detiene el mensaje y avanza un cuadro."));
    cmdReiniciar = botonMovimiento(this, "cmdReiniciar", QStringLiteral("Reiniciar"),
                                   QStringLiteral("Vuelve al principio del mensaje."));
    lblAncho = new QLabel(QStringLiteral("&Ancho de la pantalla:"), this);
    lblAncho->setObjectName(QStringLiteral("lblAncho"));
    cboAncho = new QComboBox(this);
    cboAncho->setObjectName(QStringLiteral("cboAncho"));
    cboAncho->setToolTip(QStringLiteral("Cuántas columnas tiene la pantalla del cartel; la del "
                                        "cartel virtual tiene %1.")
                             .arg(sign::AnchoPantalla));
    for (const int n : anchos())
        cboAncho->addItem(QStringLiteral("%1 columnas").arg(n), n);
    lblAncho->setBuddy(cboAncho);
    cmdGuardar = botonMovimiento(this, "cmdGuardar", QStringLiteral("Guardar animación..."),
                                 QStringLiteral("Guarda el mensaje en movimiento como una "
                                                "animación GIF, al ancho elegido."));
    cmdCerrar = botonMovimiento(this, "cmdCerrar", QStringLiteral("Cerrar"),
                                QStringLiteral("Cierra la ventana."));

    auto *controles = new QHBoxLayout;
    controles->addWidget(cmdPausa);
    controles->addWidget(cmdPaso);
    controles->addWidget(cmdReiniciar);
    controles->addStretch(1);
    controles->addWidget(lblAncho);
    controles->addWidget(cboAncho);
    auto *pie = new QHBoxLayout;
    pie->addWidget(cmdGuardar);
    pie->addStretch(1);
    pie->addWidget(cmdCerrar);

    auto *disposicion = new QVBoxLayout(this);
    disposicion->addWidget(pantalla);
    disposicion->addWidget(lblAviso);
    disposicion->addWidget(lblRecorte);
    disposicion->addWidget(lblPosicion);
    disposicion->addLayout(controles);
    disposicion->addSpacing(6);
    disposicion->addLayout(pie);
    // A taller window leaves the room below, the display and its lines together above.
    disposicion->addStretch(1);
    // The two lines under a narrow display keep a readable width.
    setMinimumWidth(shared::tw(8400));

    // The longer caption of the play button, so that it does not change size.
    cmdPausa->setMinimumWidth(
        std::max(cmdPausa->sizeHint().width(),
                 cmdPausa->fontMetrics().horizontalAdvance(QStringLiteral("Seguir")) + 24));

    m_reloj.setSingleShot(true);
    connect(&m_reloj, &QTimer::timeout, this, &frmMovimiento::siguienteCuadro);
    connect(cmdPausa, &QPushButton::clicked, this, &frmMovimiento::cmdPausa_Click);
    connect(cmdPaso, &QPushButton::clicked, this, &frmMovimiento::cmdPaso_Click);
    connect(cmdReiniciar, &QPushButton::clicked, this, &frmMovimiento::cmdReiniciar_Click);
    connect(cboAncho, &QComboBox::currentIndexChanged, this, &frmMovimiento::cboAncho_Click);
    connect(cmdGuardar, &QPushButton::clicked, this, &frmMovimiento::guardarPedido);
    connect(cmdCerrar, &QPushButton::clicked, this, &QWidget::close);
    aplicarEstado();
    // Laid out now, at the size it opens with.
    ajustarTamano();
}

QList<int> frmMovimiento::anchos()
{
    return {sign::AnchoPantalla, 40, 60, 96, 120, 160};
}

int frmMovimiento::ancho() const
{
    return pantalla->ancho();
}

void frmMovimiento::mensajeCambiado()
{
    m_desactualizado = true;
    if (!isVisible() || m_programado)
        return;
    m_programado = true;
    QMetaObject::invokeMethod(this, &frmMovimiento::actualizar, Qt::QueuedConnection);
}

void frmMovimiento::actualizar()
{
    m_programado = false;
    if (!m_desactualizado)
        return;
    m_desactualizado = false;
    const DatosQueCaben datos = m_datos();
    lblRecorte->setText(textoRecorte(datos.recorte));
    lblRecorte->setVisible(datos.recorte.hubo());
    QList<sign::Cuadro> cuadros = sign::reproducir(datos.bytes, ancho());
    // A change that does not change how the message moves (a paragraph started, not yet
    // written) leaves the pass playing where it was.
    if (cuadros == m_cuadros)
        return;
    m_cuadros = std::move(cuadros);
    m_inicios.clear();
    m_inicios.reserve(m_cuadros.size());
    qint64 ms = 0;
    for (const sign::Cuadro &c : std::as_const(m_cuadros)) {
        m_inicios << ms;
        ms += c.ms;
    }
    m_duracion = ms;
    m_vacio = sign::apagada(m_cuadros);
    aplicarEstado();
    mostrarCuadro(0);
}

void frmMovimiento::mostrarCuadro(int n)
{
    m_reloj.stop();
    if (m_cuadros.isEmpty() || m_vacio) {
        m_cuadro = 0;
        pantalla->mostrar({});
        mostrarPosicion();
        return;
    }
    m_cuadro = std::clamp(n, 0, int(m_cuadros.size()) - 1);
    const sign::Cuadro &cuadro = m_cuadros[m_cuadro];
    pantalla->mostrar(cuadro.columnas);
    mostrarPosicion();
    if (!m_enPausa && isVisible())
        m_reloj.start(cuadro.ms);
}

void frmMovimiento::siguienteCuadro()
{
    if (!m_cuadros.isEmpty())
        mostrarCuadro((m_cuadro + 1) % int(m_cuadros.size()));
}

void frmMovimiento::mostrarPosicion()
{
    if (m_vacio) {
        lblPosicion->setText(message::nadaQueMostrar());
        return;
    }
    lblPosicion->setText(QStringLiteral("Cuadro %1 de %2 · %3 s de %4 s")
                             .arg(m_cuadro + 1)
                             .arg(m_cuadros.size())
                             .arg(segundos(m_inicios.value(m_cuadro)))
                             .arg(segundos(m_duracion)));
}

void frmMovimiento::aplicarEstado()
{
    for (QPushButton *b : {cmdPausa, cmdPaso, cmdReiniciar, cmdGuardar})
        b->setEnabled(!m_vacio);
    cmdPausa->setText(m_enPausa ? QStringLiteral("Seguir") : QStringLiteral("Pausa"));
}

void frmMovimiento::cmdPausa_Click()
{
    m_enPausa = !m_enPausa;
    aplicarEstado();
    mostrarCuadro(m_cuadro);
}

void frmMovimiento::cmdPaso_Click()
{
    m_enPausa = true;
    aplicarEstado();
    siguienteCuadro();
}

void frmMovimiento::cmdReiniciar_Click()
{
    mostrarCuadro(0);
}

void frmMovimiento::cboAncho_Click()
{
    const int n = cboAncho->currentData().toInt();
    if (n <= 0 || n == ancho())
        return;
    pantalla->setAncho(n);
    m_desactualizado = true;
    actualizar();
    // The window fits the display again, narrower as well as wider.
    ajustarTamano();
}

// Not adjustSize(), which keeps a window within part of the screen: the display is whole
// where the screen has room for it, and its dots smaller where it has not. A maximised window
// keeps its size.
void frmMovimiento::ajustarTamano()
{
    if (isMaximized() || isFullScreen())
        return;
    layout()->activate();
    const QSize tamano = sizeHint().expandedTo(minimumSize());
    shared::encuadrarEnPantalla(
        this, {tamano.width(), std::max(tamano.height(), heightForWidth(tamano.width()))});
}

void frmMovimiento::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Worked out before the first still is painted; the pass goes on from where it was.
    if (m_desactualizado)
        actualizar();
    mostrarCuadro(m_cuadro);
}

// Nothing plays while nobody can see it.
void frmMovimiento::hideEvent(QHideEvent *event)
{
    m_reloj.stop();
    QWidget::hideEvent(event);
}

void frmMovimiento::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace message
