#pragma once

#include "recording/core/Enlace.h"
#include "recording/core/Resultado.h"
#include "sign/core/Plan.h"

#include <QString>

// moc does not read the coroutine library's headers; it needs none of what they declare.
#ifndef Q_MOC_RUN
#include "recording/core/Tarea.h"
#endif

namespace recording
{

/// One recording of a plan over a link, as the sequence of exchanges it is: recognition and
/// start (with RetryCount attempts and settling pauses, or a single attempt), the plan's runs
/// of units byte by byte, the closing sequence; then the port is closed and the log tells how
/// it went. Its outcome is exact where the log is not (Resultado): the first reason it stopped
/// and the stage it had reached.
class Grabacion
{
public:
    static constexpr int DefaultRetryCount = 3;

    /// What a recording tells as it goes, besides the link's own log lines; the recorder
    /// passes it on to whatever shows it.
    class Avisos
    {
    public:
        /// The recording is starting: the status window is shown, nothing is sent yet.
        virtual void anunciarInicio() = 0;
        virtual void log(const QString &texto, bool nuevaLinea) = 0;
        /// The progress label's text.
        virtual void setProgreso(const QString &texto) = 0;
        /// What the progress label counts now (sign::Tramo::parte); empty for none.
        virtual void setParte(const QString &parte) = 0;
        /// The attention byte is tried once more.
        virtual void reintento() = 0;

    protected:
        ~Avisos() = default;
    };

    /// A recording into COM `puertoCom` (the port list's text) over `enlace`, telling `avisos`.
    Grabacion(Enlace &enlace, Avisos &avisos, const Duraciones &duraciones, QString puertoCom);

#ifndef Q_MOC_RUN
    /// The whole recording; its outcome once the port is closed.
    Tarea<Resultado> ejecutar(sign::Plan plan);
#endif

    /// The stage reached so far.
    Etapa etapa() const
    {
        return m_etapa;
    }
    /// The user stopped it (the recorder cuts the link short): it ends as Desenlace::Cancelada.
    void cancelar()
    {
        m_cancelada = true;
    }
    /// The line went away at the stage reached: that is why it stops.
    void lineaPerdida();

    int RetryCount = DefaultRetryCount;

private:
#ifndef Q_MOC_RUN
    Tarea<bool> StartRecording();
    Tarea<int> Reconocer();
    Tarea<bool> StartRecordingOnce();
    Tarea<bool> Comenzar();
    Tarea<bool> RecordUnit(const sign::Plan &plan, const sign::Unidad &unidad);
    Tarea<bool> enviarTodos(QByteArrayView bytes);
    Tarea<bool> enviarSinDetenerse(int b);
    Tarea<Resultado> FinishRecording(bool ok);
#endif

    bool abrirPuerto();
    void parar(Causa causa, Etapa etapa, int codigo = -1);
    Resultado desenlace(bool ok, int r);
    void log(const QString &texto, bool nuevaLinea = true);
    void paso(const QString &texto);

    Enlace &m_enlace;
    Avisos &m_avisos;
    const Duraciones &m_duraciones;
    QString m_puertoCom;
    Resultado m_resultado; ///< the outcome as known so far
    Etapa m_etapa = Etapa::Apertura;
    bool m_cancelada = false;
};

} // namespace recording
