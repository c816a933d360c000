#pragma once

#include "recording/core/Enlace.h"
#include "recording/core/Grabacion.h"
#include "recording/core/Progreso.h"
#include "recording/core/Resultado.h"
#include "sign/core/Plan.h"

#include <QObject>

#include <functional>
#include <memory>

// moc does not read the coroutine library's headers; it needs none of what they declare.
#ifndef Q_MOC_RUN
#include "recording/core/Tarea.h"
#endif

namespace recording
{

/// What a recording shows while it runs: its status window, or a test's or a program's own.
class EstadoGrabacion
{
public:
    virtual ~EstadoGrabacion() = default;
    /// A recording starts: the status window is shown with its log emptied and its Cerrar
    /// button hidden, and the main window takes no input.
    virtual void iniciar() = 0;
    virtual void setProgreso(const QString &texto) = 0;
    /// What the progress label counts: the part of the recording being sent ("Párrafo 2 de
    /// 6"); empty outside one.
    virtual void setParte(const QString &parte) { Q_UNUSED(parte); }
    /// Appends `texto` to the log, on a new line or not.
    virtual bool LogLine(const QString &texto, bool nuevaLinea) = 0;
    /// The recording has ended as `resultado` tells: Cerrar is shown and takes the focus.
    virtual void terminar(const Resultado &resultado) = 0;
    /// How far the recording has gone: after its start and after every byte sent.
    virtual void setAvance(const Avance &avance) { Q_UNUSED(avance); }
    /// The way to cancel the recordings shown here, given once by Grabador::mostrarEn.
    virtual void setCancelar(std::function<void()> cancelar) { Q_UNUSED(cancelar); }
};

/// The recorder: the serial link to one sign (Enlace: MSComm1, Timer1, SendAndRead,
/// SendAndCompare...) and the recordings made over it. It sends any plan (sign::Plan) the same
/// way, one recording at a time (Grabacion: recognition and start, the plan's units byte by
/// byte, each answered by the sign, and the closing sequence), and tells what happens through
/// its signals: the log's lines, the progress label (Progreso), the bytes sent, the outcome. It
/// is driven by its port's and its timer's events and never waits inside one, so that several
/// recorders, each on its own port, run at once in one thread.
class Grabador : public Enlace, private Grabacion::Avisos
{
    Q_OBJECT
public:
    /// Gives MSComm1 its settings (see Enlace) and Timer1 the default durations.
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

Q_SIGNALS:
    void iniciada();
    void progreso(const QString &texto);
    void parte(const QString &parte);
    void avance(const Avance &avance);
    void linea(const QString &texto, bool nuevaLinea);
    /// After the outcome is logged and the port closed; always from the event loop, so that a
    /// receiver may start the next recording.
    void terminada(const Resultado &resultado);

private:
    // What the link and the recording tell, passed on as the signals. The log is one: the
    // link's lines and the recording's alike.
    void log(const QString &texto, bool nuevaLinea) override;
    void enviado() override;
    void anunciarInicio() override;
    void setProgreso(const QString &texto) override;
    void setParte(const QString &parte) override;
    void reintento() override;
    void informarAvance();

#ifndef Q_MOC_RUN
    Tarea<Resultado> ejecutar(sign::Plan plan);
#endif
    void concluir(const Resultado &resultado);

    Duraciones m_duraciones;
    Progreso m_progreso;
    std::unique_ptr<Grabacion> m_grabacion; ///< the recording under way, or the last one
#ifndef Q_MOC_RUN
    Tarea<Resultado> m_tarea; ///< its steps, and its end told
#endif
    bool m_activa = false;
};

} // namespace recording
