#include "recording/core/Grabador.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>

namespace recording
{

Grabador::Grabador(const QString &carpetaTrabajo, QObject *parent) : Enlace(carpetaTrabajo, parent)
{
    connect(&MSComm1, &MSComm::lineaPerdida, this, [this] {
        if (!m_activa || m_tarea.terminada())
            return;
        m_grabacion->lineaPerdida();
        cortar(true);
    });
    setDuraciones({});
}

Grabador::~Grabador()
{
    // A recording cut short: its steps are dropped where they wait, and the port is closed.
    m_tarea = {};
    MSComm1.setPortOpen(false);
}

void Grabador::setDuraciones(const Duraciones &duraciones)
{
    m_duraciones = duraciones;
    ReplyTimeoutTicks = qint16(duraciones.ReplyTimeoutTicks);
    Timer1.setInterval(duraciones.TickMs);
}

void Grabador::mostrarEn(EstadoGrabacion &estado)
{
    connect(this, &Grabador::iniciada, this, [&estado] { estado.iniciar(); });
    connect(this, &Grabador::progreso, this,
            [&estado](const QString &texto) { estado.setProgreso(texto); });
    connect(this, &Grabador::parte, this,
            [&estado](const QString &parte) { estado.setParte(parte); });
    connect(this, &Grabador::linea, this, [&estado](const QString &texto, bool nuevaLinea) {
        estado.LogLine(texto, nuevaLinea);
    });
    connect(this, &Grabador::terminada, this,
            [&estado](const Resultado &resultado) { estado.terminar(resultado); });
    connect(this, &Grabador::avance, this,
            [&estado](const Avance &avance) { estado.setAvance(avance); });
    estado.setCancelar([grabador = QPointer<Grabador>(this)] {
        if (grabador)
            grabador->cancelar();
    });
}

bool Grabador::grabar(sign::Plan plan, const QString &puertoCom)
{
    if (grabando())
        return false;
    m_activa = true;
    m_tarea = {};
    // The link it runs on and the one it tells are this recorder.
    Avisos &avisos = *this;
    m_grabacion = std::make_unique<Grabacion>(*this, avisos, m_duraciones, puertoCom);
    m_progreso.empezar(plan);
    empezarGrabacion();
    m_tarea = ejecutar(std::move(plan));
    m_tarea.empezar();
    return true;
}

void Grabador::cancelar()
{
    if (!m_activa || m_tarea.terminada())
        return;
    m_grabacion->cancelar();
    cortar(false);
}

Resultado Grabador::grabarYEsperar(sign::Plan plan, const QString &puertoCom)
{
    Resultado resultado;
    QEventLoop bucle;
    const auto conexion = connect(this, &Grabador::terminada, &bucle, [&](const Resultado &r) {
        resultado = r;
        bucle.quit();
    });
    if (grabar(std::move(plan), puertoCom))
        bucle.exec();
    disconnect(conexion);
    return resultado;
}

// The recording, then its end told.
Tarea<Resultado> Grabador::ejecutar(sign::Plan plan)
{
    const Resultado resultado = co_await m_grabacion->ejecutar(std::move(plan));
    concluir(resultado);
    co_return resultado;
}

// The recording's last step has run: its outcome is told from the event loop.
void Grabador::concluir(const Resultado &resultado)
{
    detener();
    QMetaObject::invokeMethod(
        this,
        [this, resultado] {
            m_activa = false;
            Q_EMIT terminada(resultado);
        },
        Qt::QueuedConnection);
}

void Grabador::log(const QString &texto, bool nuevaLinea)
{
    Q_EMIT linea(texto, nuevaLinea);
}

void Grabador::enviado()
{
    informarAvance();
}

// The status window is shown, then the progress of a recording that has sent nothing yet.
void Grabador::anunciarInicio()
{
    Q_EMIT iniciada();
    informarAvance();
}

// The label changes only when its text does.
void Grabador::setProgreso(const QString &texto)
{
    if (m_progreso.cambia(texto))
        Q_EMIT progreso(texto);
}

void Grabador::setParte(const QString &parte)
{
    Q_EMIT this->parte(parte);
}

void Grabador::reintento()
{
    m_progreso.reintento();
}

void Grabador::informarAvance()
{
    const bool enDatos = m_grabacion && m_grabacion->etapa() == Etapa::Datos;
    Q_EMIT avance(m_progreso.avance(enviados(), enDatos));
}

} // namespace recording
