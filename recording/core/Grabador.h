#pragma once

#include "recording/core/Resultado.h"
#include "recording/core/mdlPuertoSerie.h"
#include "sign/core/Lenguaje.h"
#include "sign/core/Plan.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

// moc does not read the coroutine library's headers; it needs none of what they declare.
#ifndef Q_MOC_RUN
#include "recording/core/Tarea.h"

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

/// What a recording shows while it runs: its status window, or a test's or a program's own.
class EstadoGrabacion
{
public:
    virtual ~EstadoGrabacion() = default;
    /// A recording starts: the status window is shown with its log emptied and its Cerrar
    /// button hidden, and the main window takes no input.
    virtual void iniciar() = 0;
    virtual void setProgreso(const QString &texto) = 0;
    /// Appends `texto` to the log, on a new line or not.
    virtual bool LogLine(const QString &texto, bool nuevaLinea) = 0;
    /// The recording has ended as `resultado` tells: Cerrar is shown and takes the focus.
    virtual void terminar(const Resultado &resultado) = 0;
    /// How far the recording has gone: after its start and after every byte sent.
    virtual void setAvance(const Avance &avance) { Q_UNUSED(avance); }
    /// The way to cancel the recordings shown here, given once by Grabador::mostrarEn.
    virtual void setCancelar(std::function<void()> cancelar) { Q_UNUSED(cancelar); }
};

/// The recorder: the serial link to one sign and the recordings made over it. It sends any
/// plan (sign::Plan) the same way: recognition and start, the plan's units byte by byte,
/// each answered by the sign, and the closing sequence. It is driven by its port's and its
/// timer's events and never waits inside one, so that several recorders, each on its own
/// port, run at once in one thread.
class Grabador : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultRetryCount = 3;
    static constexpr qint16 MaxTicks = 10000;
    static constexpr qint16 TicksAfterMax = 10;

    /// Gives MSComm1 its settings: "9600,N,8,1", a 1024-byte receive buffer, no flow control,
    /// an event for every byte received. COM numbers name devices against `carpetaTrabajo`.
    explicit Grabador(const QString &carpetaTrabajo, QObject *parent = nullptr);
    ~Grabador() override;

    void setDuraciones(const Duraciones &duraciones);
    const Duraciones &duraciones() const { return m_duraciones; }

    /// Starts recording `plan` into COM `puertoCom` (the port list's text) and returns at
    /// once; terminada() tells the outcome. False, doing nothing, while a recording runs.
    bool grabar(sign::Plan plan, const QString &puertoCom);
    /// Records and returns when the recording has ended, letting events run meanwhile.
    Resultado grabarYEsperar(sign::Plan plan, const QString &puertoCom);
    bool grabando() const { return m_activa; }
    /// Stops the recording under way after the byte in flight: nothing more is sent (no
    /// closing sequence either) and the port is closed; it ends as Desenlace::Cancelada.
    void cancelar();

    /// Sends the recordings' progress and log to `estado`, and gives it the way to cancel.
    void mostrarEn(EstadoGrabacion &estado);

    /// Bytes of the handshakes (attention and model query, attention and start) and the
    /// closing around a plan's own bytes.
    static constexpr qint64 BytesDeMarco = 4 + qint64(sign::byte::Closing.size());
    /// The time one byte and its echo take on the line at 9600 baud, 10 bits each way.
    static constexpr qint64 NsPorByte9600 = 2 * 10 * 1'000'000'000LL / 9600;

    /// For measuring: after every answer that is followed at once by the next byte, the
    /// nanoseconds from the answer's arrival to that byte's writing are appended here.
    void medirVueltas(QList<qint64> *vueltas) { m_vueltas = vueltas; }

#ifndef Q_MOC_RUN
    // The link's two exchanges, each awaited inside a recording's steps (or a coroutine of a
    // caller's own, with the port open): `co_await SendAndRead(b)` gives the answer 0-255, or
    // -1 after logging the time-out; `co_await SendAndCompare(b)` is false only when no answer
    // came, and a wrong echo is logged and sets both error flags.
    // Once the recording is cut short (cancelled, the line lost) nothing more is sent: an
    // exchange then gives -1 at once, as if unanswered, and logs nothing.
    struct Intercambio {
        Grabador *g;
        quint8 b;
        bool await_ready() const noexcept { return g->m_cortada; }
        void await_suspend(std::coroutine_handle<> quien) { g->enviar(b, quien); }
        int await_resume() const noexcept { return g->m_cortada ? -1 : g->m_respuesta; }
    };
    struct Comparacion : Intercambio {
        bool await_resume() const { return g->comparar(b, g->m_respuesta); }
    };
    Intercambio SendAndRead(int b)
    {
        return {this, quint8(b)};
    }
    Comparacion SendAndCompare(int b)
    {
        return {{this, quint8(b)}};
    }
#endif

    MSComm MSComm1;
    QTimer Timer1;
    qint16 ReceivedByte = 0;
    qint16 TickCount = 0;
    qint16 ReplyTimeoutTicks = 10;
    bool CharErrorFlag = false;
    bool RecordingErrorFlag = false;
    int RetryCount = DefaultRetryCount;

    // Event handlers.
    void MSComm1_OnComm();
    void Timer1_Timer();

Q_SIGNALS:
    void iniciada();
    void progreso(const QString &texto);
    void avance(const Avance &avance);
    void linea(const QString &texto, bool nuevaLinea);
    /// After the outcome is logged and the port closed; always from the event loop, so that a
    /// receiver may start the next recording.
    void terminada(const Resultado &resultado);

private:
    // What the recorder waits for.
    enum class Fase { Libre, Enviando, Respuesta, Pausa };

#ifndef Q_MOC_RUN

    // `co_await esperar(n)`: n ticks of Timer1 (1 tick: at most one interval).
    struct Espera {
        Grabador *g;
        int ticks;
        bool await_ready() const noexcept { return g->m_cortada; }
        void await_suspend(std::coroutine_handle<> quien) { g->pausar(ticks, quien); }
        void await_resume() const noexcept {}
    };

    Espera esperar(int ticks)
    {
        return {this, ticks};
    }

    Tarea<Resultado> ejecutar(sign::Plan plan);
    Tarea<bool> StartRecording();
    Tarea<int> Reconocer();
    Tarea<bool> StartRecordingOnce();
    Tarea<bool> Comenzar();
    Tarea<bool> RecordUnit(const sign::Plan &plan, const sign::Unidad &unidad);
    Tarea<bool> enviarTodos(QByteArrayView bytes);
    Tarea<bool> enviarSinDetenerse(int b);
    Tarea<Resultado> FinishRecording(bool ok);

    void enviar(quint8 b, std::coroutine_handle<> quien);
    void pausar(int ticks, std::coroutine_handle<> quien);
    void reanudar(int respuesta);
    void comprobarFin();
    void alEscribir();
    bool comparar(int enviado, int recibido);
    bool abrirPuerto();
    void parar(Causa causa, Etapa etapa, int codigo = -1);
    void cortar(bool sinRespuesta);
    Resultado desenlace(bool ok, int r);
    void log(const QString &texto, bool nuevaLinea = true);
    void paso(const QString &texto);
    void setProgreso(const QString &texto);
    void anunciarInicio();
    void reintento();
    void informarAvance();

#endif

    Duraciones m_duraciones;
    QString m_puertoCom;
#ifndef Q_MOC_RUN
    Tarea<Resultado> m_tarea;
    std::coroutine_handle<> m_esperando;
#endif
    Resultado m_resultado; ///< the recording under way's outcome as known so far
    Etapa m_etapa = Etapa::Apertura;
    bool m_cortada = false; ///< cancelled or the line lost: nothing more is sent
    bool m_cancelada = false;
    bool m_informada = true;
    bool m_activa = false;
    Fase m_fase = Fase::Libre;
    int m_limite = 0;
    int m_respuesta = -1;
    QString m_progreso;
    QList<qint64> *m_vueltas = nullptr;
    QElapsedTimer m_reloj;
    qint64 m_llegada = -1;
    qint64 m_total = 0;            ///< bytes the recording under way sends, retries included
    qint64 m_inicioDatos = -1;     ///< when its first data byte was written
    qint64 m_enviadosAlInicio = 0; ///< bytes written by then
};

} // namespace recording
