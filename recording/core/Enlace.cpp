#include "recording/core/Enlace.h"

#include <QMetaObject>

#include <utility>

namespace recording
{

Enlace::Enlace(const QString &carpetaTrabajo, QObject *parent)
    : QObject(parent), MSComm1(carpetaTrabajo)
{
    MSComm1.setSettings(QStringLiteral("9600,N,8,1"));
    MSComm1.setInBufferSize(1024);
    MSComm1.setHandshaking(0);
    MSComm1.RThreshold = 1;
    MSComm1.SThreshold = 0;
    MSComm1.InputLen = 1;
    MSComm1.InputMode = 0;
    connect(&MSComm1, &MSComm::OnComm, this, &Enlace::MSComm1_OnComm);
    connect(&MSComm1, &MSComm::escrito, this, &Enlace::alEscribir);

    // Precise: a coarse timer may fire late and stretch every wait.
    Timer1.setTimerType(Qt::PreciseTimer);
    connect(&Timer1, &QTimer::timeout, this, &Enlace::Timer1_Timer);
    m_reloj.start();
}

void Enlace::empezarGrabacion()
{
    m_cortada = false;
    m_enviados = 0;
    m_erroresComparacion = 0;
}

void Enlace::cortar(bool sinRespuesta)
{
    if (m_cortada)
        return;
    m_cortada = true;
    QMetaObject::invokeMethod(
        this,
        [this, sinRespuesta] {
            if (m_fase == Fase::Libre || !m_esperando)
                return;
            if (sinRespuesta && (m_fase == Fase::Enviando || m_fase == Fase::Respuesta))
                log(QStringLiteral("Error de Timeout."), true);
            reanudar(-1);
        },
        Qt::QueuedConnection);
}

void Enlace::detener()
{
    Timer1.stop();
    m_fase = Fase::Libre;
}

// Sends `b` and waits for its answer: first until the byte has left the send buffer, then
// for the answer itself, each for at most ReplyTimeoutTicks. An answer that arrives while the
// byte is still leaving counts.
void Enlace::enviar(quint8 b, std::coroutine_handle<> quien)
{
    m_esperando = quien;
    if (!Timer1.isActive())
        Timer1.start();
    // A late answer to an earlier byte must not be taken for this one's.
    MSComm1.descartarEntrada();
    ReceivedByte = -1;
    m_fase = Fase::Enviando;
    TickCount = 0;
    MSComm1.Output(QByteArray(1, char(b)));
    ++m_enviados;
    if (m_vueltas && m_llegada >= 0)
        m_vueltas->append(m_reloj.nsecsElapsed() - m_llegada);
    m_llegada = -1;
    enviado();
    alEscribir();
}

// The byte has left the send buffer: its answer is awaited from now on, unless it came already.
// (While the byte is being written, nothing has been received yet.)
void Enlace::alEscribir()
{
    if (m_fase != Fase::Enviando || MSComm1.OutBufferCount() != 0)
        return;
    m_fase = Fase::Respuesta;
    TickCount = 0;
    if (ReceivedByte != -1)
        reanudar(ReceivedByte);
}

void Enlace::pausar(int ticks, std::coroutine_handle<> quien)
{
    m_esperando = quien;
    if (!Timer1.isActive())
        Timer1.start();
    m_fase = Fase::Pausa;
    m_limite = ticks;
    TickCount = 0;
}

void Enlace::reanudar(int respuesta)
{
    m_fase = Fase::Libre;
    m_respuesta = respuesta;
    const auto quien = std::exchange(m_esperando, {});
    quien.resume();
    m_llegada = -1;
}

bool Enlace::comparar(int enviado, int recibido)
{
    if (recibido == -1)
        return false;
    if (recibido != enviado) {
        log(QStringLiteral("Error de comparación. E: %1 R: %2").arg(enviado).arg(recibido), true);
        ++m_erroresComparacion;
        CharErrorFlag = true;
        RecordingErrorFlag = true;
    }
    return true;
}

// Every byte received overwrites the one before: the last one is the answer.
void Enlace::MSComm1_OnComm()
{
    const bool medir = m_vueltas != nullptr;
    const qint64 llegada = medir ? m_reloj.nsecsElapsed() : -1;
    while (MSComm1.InBufferCount() != 0) {
        const QByteArray leido = MSComm1.Input();
        if (!leido.isEmpty())
            ReceivedByte = qint16(quint8(leido.at(0)));
    }
    if (m_fase == Fase::Respuesta && ReceivedByte != -1) {
        m_llegada = llegada;
        reanudar(ReceivedByte);
    }
}

void Enlace::Timer1_Timer()
{
    if (TickCount < MaxTicks)
        ++TickCount;
    else
        TickCount = TicksAfterMax;

    switch (m_fase) {
    case Fase::Libre:
        break;
    case Fase::Pausa:
        if (TickCount >= m_limite)
            reanudar(-1);
        break;
    case Fase::Enviando:
        // A line that takes nothing any more: the answer is awaited all the same.
        if (TickCount >= ReplyTimeoutTicks) {
            m_fase = Fase::Respuesta;
            TickCount = 0;
        }
        break;
    case Fase::Respuesta:
        if (ReceivedByte != -1) {
            reanudar(ReceivedByte);
        } else if (TickCount >= ReplyTimeoutTicks) {
            log(QStringLiteral("Error de Timeout."), true);
            reanudar(-1);
        }
        break;
    }
}

} // namespace recording
