#pragma once

#include "recording/core/mdlPuertoSerie.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>

// moc does not read the coroutine library's headers; it needs none of what they declare.
#ifndef Q_MOC_RUN
#include <coroutine>
#endif

namespace recording
{

/// How long the recorder waits, counted in ticks of its timer.
struct Duraciones {
    int TickMs = 100;           ///< Timer1's interval
    int ReplyTimeoutTicks = 10; ///< an answer is awaited this many ticks (0.9 to 1 s)
    int SettleTicks = 5;        ///< pause after opening, after recognition, after a failed try
    int SettleTicksOnce = 1;    ///< the pause after the single-attempt recognition
};

/// The byte link to one sign: its serial port and tick timer, and the two waits a recording is
/// made of, one byte sent and its one-byte answer awaited, or a number of ticks. A wait
/// suspends the coroutine that awaits it (see Tarea) and resumes it from the port's notice of
/// the answer or from the tick that ends the wait, so nothing ever waits inside an event
/// handler. Once the recording is cut short (cancelled, the line lost) nothing more is sent.
///
/// What the link tells, a line of the log and every byte written, goes to the one it serves
/// (Grabador) through log() and enviado().
class Enlace : public QObject
{
    Q_OBJECT
public:
    static constexpr qint16 MaxTicks = 10000;
    static constexpr qint16 TicksAfterMax = 10;

    /// Gives MSComm1 its settings: "9600,N,8,1", a 1024-byte receive buffer, no flow control,
    /// an event for every byte received. COM numbers name devices against `carpetaTrabajo`.
    explicit Enlace(const QString &carpetaTrabajo, QObject *parent = nullptr);

#ifndef Q_MOC_RUN
    // The link's two exchanges, each awaited inside a recording's steps (or a coroutine of a
    // caller's own, with the port open): `co_await SendAndRead(b)` gives the answer 0-255, or
    // -1 after logging the time-out; `co_await SendAndCompare(b)` is false only when no answer
    // came, and a wrong echo is logged and sets both error flags.
    // Once the recording is cut short nothing more is sent: an exchange then gives -1 at once,
    // as if unanswered, and logs nothing.
    struct Intercambio {
        Enlace *e;
        quint8 b;
        bool await_ready() const noexcept { return e->m_cortada; }
        void await_suspend(std::coroutine_handle<> quien) { e->enviar(b, quien); }
        int await_resume() const noexcept { return e->m_cortada ? -1 : e->m_respuesta; }
    };
    struct Comparacion : Intercambio {
        bool await_resume() const { return e->comparar(b, e->m_respuesta); }
    };
    Intercambio SendAndRead(int b)
    {
        return {this, quint8(b)};
    }
    Comparacion SendAndCompare(int b)
    {
        return {{this, quint8(b)}};
    }

    // `co_await esperar(n)`: n ticks of Timer1 (1 tick: at most one interval); none once the
    // recording is cut short.
    struct Espera {
        Enlace *e;
        int ticks;
        bool await_ready() const noexcept { return e->m_cortada; }
        void await_suspend(std::coroutine_handle<> quien) { e->pausar(ticks, quien); }
        void await_resume() const noexcept {}
    };
    Espera esperar(int ticks)
    {
        return {this, ticks};
    }
#endif

    /// Whether the recording under way has been cut short: nothing more is sent.
    bool cortada() const
    {
        return m_cortada;
    }
    /// Bytes written since the recording under way began.
    qint64 enviados() const
    {
        return m_enviados;
    }
    /// Answers since then that were not the echo of their byte.
    int erroresComparacion() const
    {
        return m_erroresComparacion;
    }

    /// For measuring: after every answer that is followed at once by the next byte, the
    /// nanoseconds from the answer's arrival to that byte's writing are appended here.
    void medirVueltas(QList<qint64> *vueltas)
    {
        m_vueltas = vueltas;
    }

    MSComm MSComm1;
    QTimer Timer1;
    qint16 ReceivedByte = 0;
    qint16 TickCount = 0;
    qint16 ReplyTimeoutTicks = 10;
    bool CharErrorFlag = false;
    bool RecordingErrorFlag = false;

    // Event handlers.
    void MSComm1_OnComm();
    void Timer1_Timer();

protected:
    /// A recording begins: nothing cut short, no byte counted.
    void empezarGrabacion();
    /// Cuts the recording short: nothing more is sent, and the wait under way ends at once
    /// (from the event loop, so that the caller returns first). `sinRespuesta`: the line is
    /// lost, and an answer awaited is logged as the time-out it would have become.
    void cortar(bool sinRespuesta);
    /// The recording has ended: Timer1 stops and nothing is awaited.
    void detener();

    /// Writes `texto` in the log, on a new line or not.
    virtual void log(const QString &texto, bool nuevaLinea) = 0;
    /// A byte has been written; enviados() counts it.
    virtual void enviado() = 0;

private:
    // What the link waits for.
    enum class Fase { Libre, Enviando, Respuesta, Pausa };

#ifndef Q_MOC_RUN
    void enviar(quint8 b, std::coroutine_handle<> quien);
    void pausar(int ticks, std::coroutine_handle<> quien);
#endif
    void reanudar(int respuesta);
    void alEscribir();
    bool comparar(int enviado, int recibido);

#ifndef Q_MOC_RUN
    std::coroutine_handle<> m_esperando;
#endif
    Fase m_fase = Fase::Libre;
    int m_limite = 0;
    int m_respuesta = -1;
    bool m_cortada = false;
    qint64 m_enviados = 0;
    int m_erroresComparacion = 0;
    QList<qint64> *m_vueltas = nullptr;
    QElapsedTimer m_reloj;
    qint64 m_llegada = -1;
};

} // namespace recording
