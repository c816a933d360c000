#include "recording/core/Grabador.h"

#include "recording/core/Puertos.h"
#include "sign/core/Lenguaje.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>

namespace recording
{

using sign::ClaseUnidad;
namespace byte = sign::byte;

Grabador::Grabador(const QString &carpetaTrabajo, QObject *parent)
    : QObject(parent), MSComm1(carpetaTrabajo)
{
    MSComm1.setSettings(QStringLiteral("9600,N,8,1"));
    MSComm1.setInBufferSize(1024);
    MSComm1.setHandshaking(0);
    MSComm1.RThreshold = 1;
    MSComm1.SThreshold = 0;
    MSComm1.InputLen = 1;
    MSComm1.InputMode = 0;
    connect(&MSComm1, &MSComm::OnComm, this, &Grabador::MSComm1_OnComm);
    connect(&MSComm1, &MSComm::escrito, this, &Grabador::alEscribir);
    connect(&MSComm1, &MSComm::lineaPerdida, this, [this] {
        if (!m_activa || m_tarea.terminada())
            return;
        m_resultado.causa = Causa::LineaPerdida;
        m_resultado.etapa = m_etapa;
        cortar(true);
    });

    // Precise: a coarse timer may fire late and stretch every wait.
    Timer1.setTimerType(Qt::PreciseTimer);
    connect(&Timer1, &QTimer::timeout, this, &Grabador::Timer1_Timer);
    setDuraciones({});
    m_reloj.start();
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
    m_puertoCom = puertoCom;
    m_progreso.clear();
    m_activa = true;
    m_tarea = ejecutar(std::move(plan));
    m_informada = false;
    m_tarea.empezar();
    comprobarFin();
    return true;
}

void Grabador::cancelar()
{
    if (!m_activa || m_tarea.terminada())
        return;
    m_cancelada = true;
    cortar(false);
}

// Nothing more is sent; the wait under way ends at once (from the event loop, so that the
// caller returns first). A lost line leaves the answer awaited unanswered: the log tells it as
// the time-out it would have become.
void Grabador::cortar(bool sinRespuesta)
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
                log(QStringLiteral("Error de Timeout."));
            reanudar(-1);
        },
        Qt::QueuedConnection);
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

// The whole recording: start, the plan's runs of units, the closing.
Tarea<Resultado> Grabador::ejecutar(sign::Plan plan)
{
    RecordingErrorFlag = false;
    CharErrorFlag = false;
    m_resultado = {};
    m_resultado.puerto = m_puertoCom;
    m_etapa = Etapa::Apertura;
    m_cortada = false;
    m_cancelada = false;
    m_total = BytesDeMarco + plan.bytes.size();
    m_inicioDatos = -1;
    m_enviadosAlInicio = 0;
    bool ok = false;
    if (plan.arranque == sign::Arranque::ConReintentos)
        ok = co_await StartRecording();
    else
        ok = co_await StartRecordingOnce();
    for (const sign::Tramo &tramo : plan.tramos) {
        if (!ok)
            break;
        if (!tramo.encabezado.isEmpty())
            log(tramo.encabezado);
        CharErrorFlag = false;
        m_etapa = Etapa::Datos;
        for (qint32 k = tramo.primera; ok && k < tramo.ultima; ++k) {
            const sign::Unidad &unidad = plan.unidades.at(k);
            ok = co_await RecordUnit(plan, unidad);
            if (!ok)
                parar(Causa::SinRespuesta, Etapa::Datos);
            if (unidad.progreso < 0)
                continue;
            if (plan.formaProgreso == sign::FormaProgreso::Porcentaje)
                setProgreso(QStringLiteral("Grabando: %1% completado").arg(unidad.progreso));
            else if (ok)
                setProgreso(QStringLiteral("Grabando: %1% completado.")
                                .arg(unidad.progreso, 2, 10, QLatin1Char('0')));
        }
        if (ok && !CharErrorFlag && !tramo.logrado.isEmpty())
            log(tramo.logrado, false);
    }
    co_return co_await FinishRecording(ok);
}

Tarea<bool> Grabador::StartRecording()
{
    RetryCount = DefaultRetryCount;
    anunciarInicio();
    log(QStringLiteral("Usando puerto COM %1.").arg(m_puertoCom), false);
    paso(QStringLiteral("Reconociendo dispositivo..."));
    if (!abrirPuerto())
        co_return false;
    co_await esperar(m_duraciones.SettleTicks);

    const int modelo = co_await Reconocer();
    co_await esperar(m_duraciones.SettleTicks);
    if (modelo == -1 || m_cortada)
        co_return false;

    paso(QStringLiteral("Comenzando grabación..."));
    int r = -1;
    for (int a = 0; a < RetryCount; ++a) {
        m_etapa = Etapa::Inicio;
        if (a > 0 && !m_cortada)
            reintento();
        r = co_await SendAndRead(byte::Attention);
        if (m_cortada)
            co_return false;
        if (r == byte::Acknowledge)
            co_return co_await Comenzar();
        log(QStringLiteral("  -Reintento %1 de %2").arg(a + 1).arg(RetryCount));
        co_await esperar(m_duraciones.SettleTicks);
    }
    parar(r == -1 ? Causa::SinRespuesta : Causa::RespuestaInesperada, Etapa::Inicio, r);
    co_return false;
}

// The start byte, once the sign is attending.
Tarea<bool> Grabador::Comenzar()
{
    m_etapa = Etapa::Inicio;
    const int r = co_await SendAndRead(byte::Start);
    if (r == byte::Acknowledge)
        co_return true;
    parar(r == -1 ? Causa::SinRespuesta : Causa::InicioRechazado, Etapa::Inicio, r);
    co_return false;
}

// Recognition with RetryCount attempts: the model code, or -1.
Tarea<int> Grabador::Reconocer()
{
    int r = -1;
    for (int a = 0; a < RetryCount; ++a) {
        m_etapa = Etapa::Atencion;
        if (a > 0 && !m_cortada)
            reintento();
        r = co_await SendAndRead(byte::Attention);
        if (m_cortada)
            co_return -1;
        if (r == byte::Acknowledge) {
            m_etapa = Etapa::Modelo;
            const int m = co_await SendAndRead(byte::ModelQuery);
            if (m == byte::CompatibleModel) {
                log(QStringLiteral("Cartel electrónico compatible."));
                co_return byte::CompatibleModel;
            }
            if (m_cortada)
                co_return -1;
            log(QStringLiteral("Error: el modelo de cartel no coincide."));
            parar(m == -1 ? Causa::SinRespuesta : Causa::ModeloIncorrecto, Etapa::Modelo, m);
            co_return -1;
        }
        log(QStringLiteral("  -Reintento %1 de %2").arg(a + 1).arg(RetryCount));
        co_await esperar(m_duraciones.SettleTicks);
    }
    log(QStringLiteral("Error: reintentos superados."));
    parar(r == -1 ? Causa::SinRespuesta : Causa::RespuestaInesperada, Etapa::Atencion, r);
    co_return -1;
}

Tarea<bool> Grabador::StartRecordingOnce()
{
    anunciarInicio();
    log(QStringLiteral("Usando puerto COM %1.").arg(m_puertoCom), false);
    setProgreso(QStringLiteral("Reconociendo dispositivo..."));
    log(QStringLiteral("Reconociendo modelo de cartel..."));
    if (!abrirPuerto())
        co_return false;

    bool reconocido = false;
    m_etapa = Etapa::Atencion;
    const int r = co_await SendAndRead(byte::Attention);
    if (r == byte::Acknowledge) {
        m_etapa = Etapa::Modelo;
        const int m = co_await SendAndRead(byte::ModelQuery);
        reconocido = m == byte::CompatibleModel;
        if (m_cortada)
            co_return false;
        log(reconocido ? QStringLiteral("Cartel electrónico compatible.")
                       : QStringLiteral("El modelo de cartel no coincide."));
        if (!reconocido)
            parar(m == -1 ? Causa::SinRespuesta : Causa::ModeloIncorrecto, Etapa::Modelo, m);
    } else {
        parar(r == -1 ? Causa::SinRespuesta : Causa::RespuestaInesperada, Etapa::Atencion, r);
    }
    co_await esperar(m_duraciones.SettleTicksOnce);
    if (!reconocido || m_cortada)
        co_return false;

    paso(QStringLiteral("Comenzando grabación..."));
    m_etapa = Etapa::Inicio;
    const int atento = co_await SendAndRead(byte::Attention);
    if (atento != byte::Acknowledge) {
        parar(atento == -1 ? Causa::SinRespuesta : Causa::RespuestaInesperada, Etapa::Inicio,
              atento);
        co_return false;
    }
    co_return co_await Comenzar();
}

// One unit of a plan, its bytes sent as its kind says (see sign::ClaseUnidad).
Tarea<bool> Grabador::RecordUnit(const sign::Plan &plan, const sign::Unidad &unidad)
{
    const QByteArrayView propios = plan.de(unidad).first(unidad.columnas);
    const auto fallo = [&](const QString &que) {
        log(QStringLiteral("Error: caracter %1 (%2) no se grabó correctamente.")
                .arg(unidad.posicion)
                .arg(que));
    };
    const QString caracter(QChar(unidad.caracter));
    bool ok = true;
    switch (unidad.clase) {
    case ClaseUnidad::Caracter:
        ok = co_await enviarTodos(propios);
        if (ok) {
            for (int k = 0; k < unidad.separacion; ++k)
                ok = co_await enviarSinDetenerse(byte::BlankColumn);
        }
        if (!ok)
            fallo(caracter);
        break;
    case ClaseUnidad::Espacio:
        for (const char b : propios) {
            ok = co_await enviarSinDetenerse(quint8(b));
            if (!ok)
                fallo(caracter);
        }
        break;
    case ClaseUnidad::Efecto:
        ok = co_await enviarTodos(propios);
        if (!ok)
            fallo(QStringLiteral("efecto ") + caracter);
        break;
    case ClaseUnidad::Digito:
        ok = false;
        for (const char b : propios)
            ok = co_await enviarSinDetenerse(quint8(b));
        break;
    case ClaseUnidad::Control:
        ok = co_await enviarTodos(propios);
        break;
    }
    co_return ok;
}

// The bytes in order until one goes unanswered.
Tarea<bool> Grabador::enviarTodos(QByteArrayView bytes)
{
    for (const char b : bytes) {
        if (!co_await SendAndCompare(quint8(b)))
            co_return false;
    }
    co_return true;
}

// A byte whose failure does not stop the sending (a column of a space, of a separation, of a
// turnero digit before its last): a time-out marks the character and the recording as faulty,
// so that neither is reported as recorded without errors.
Tarea<bool> Grabador::enviarSinDetenerse(int b)
{
    const bool ok = co_await SendAndCompare(b);
    if (!ok) {
        CharErrorFlag = true;
        RecordingErrorFlag = true;
        if (!m_cortada)
            ++m_resultado.sinRespuesta;
    }
    co_return ok;
}

Tarea<Resultado> Grabador::FinishRecording(bool ok)
{
    int r = -1;
    // A recording cut short sends no closing sequence.
    if (ok && !m_cortada) {
        paso(QStringLiteral("Finalizando grabación..."));
        m_etapa = Etapa::Cierre;
        for (std::size_t k = 0; k < byte::Closing.size(); ++k) {
            r = co_await SendAndRead(byte::Closing[k]);
            if (r != byte::ClosingAnswers[k]) {
                parar(r == -1 ? Causa::SinRespuesta : Causa::RespuestaInesperada, Etapa::Cierre, r);
                break;
            }
        }
    }
    if (MSComm1.PortOpen())
        MSComm1.setPortOpen(false);
    log(ok && r != -1 && !RecordingErrorFlag
            ? QStringLiteral("La grabación se realizó sin errores.")
            : QStringLiteral("Hubo errores en la grabación."));
    paso(QStringLiteral("Grabación finalizada."));
    co_return desenlace(ok, r);
}

// The outcome, exact where the log is not: a closing answered wrongly is logged as a recording
// without errors, but the sign has not acknowledged the end of the message.
Resultado Grabador::desenlace(bool ok, int r)
{
    Resultado resultado = m_resultado;
    resultado.cerrada = r == byte::Acknowledge;
    if (m_cancelada) {
        resultado.desenlace = Desenlace::Cancelada;
        resultado.causa = Causa::Ninguna;
    } else if (resultado.causa == Causa::LineaPerdida) {
        resultado.desenlace = Desenlace::Detenida;
    } else if (ok && resultado.cerrada) {
        resultado.desenlace = RecordingErrorFlag ? Desenlace::ConErrores : Desenlace::SinErrores;
        resultado.causa = Causa::Ninguna;
    } else {
        resultado.desenlace = Desenlace::Detenida;
        if (resultado.causa == Causa::Ninguna) {
            resultado.causa = Causa::SinRespuesta;
            resultado.etapa = m_etapa;
        }
        if (resultado.causa == Causa::SinRespuesta)
            resultado.procesos = otrosProcesos(resultado.dispositivo);
    }
    return resultado;
}

// The first reason a recording stops is the one it is told by.
void Grabador::parar(Causa causa, Etapa etapa, int codigo)
{
    if (m_resultado.causa != Causa::Ninguna)
        return;
    m_resultado.causa = causa;
    m_resultado.etapa = etapa;
    m_resultado.codigo = codigo;
}

bool Grabador::abrirPuerto()
{
    MSComm1.CommPort = m_puertoCom.toInt();
    const bool abierto = MSComm1.setPortOpen(true);
    m_resultado.dispositivo = MSComm1.ruta();
    if (abierto)
        return true;
    log(QStringLiteral("Error: no se pudo abrir el puerto COM %1: no existe o está en uso.")
            .arg(m_puertoCom));
    switch (MSComm1.fallo()) {
    case MSComm::Fallo::NoExiste:
    case MSComm::Fallo::Ninguno:
        parar(Causa::PuertoInexistente, Etapa::Apertura);
        break;
    case MSComm::Fallo::SinPermiso:
        parar(Causa::SinPermiso, Etapa::Apertura);
        break;
    case MSComm::Fallo::Ocupado:
        parar(Causa::PuertoOcupado, Etapa::Apertura);
        m_resultado.procesos = otrosProcesos(m_resultado.dispositivo);
        break;
    case MSComm::Fallo::NoEsSerie:
        parar(Causa::PuertoNoSirve, Etapa::Apertura);
        m_resultado.detalle = MSComm1.errorString();
        break;
    }
    return false;
}

void Grabador::log(const QString &texto, bool nuevaLinea)
{
    Q_EMIT linea(texto, nuevaLinea);
}

// A step of the recording: on the progress label and in the log.
void Grabador::paso(const QString &texto)
{
    setProgreso(texto);
    log(texto);
}

// The status window is shown, then the progress of a recording that has sent nothing yet.
void Grabador::anunciarInicio()
{
    Q_EMIT iniciada();
    informarAvance();
}

// A try of the attention byte once more: one byte more than planned.
void Grabador::reintento()
{
    ++m_total;
}

// The bytes sent of the total, and the time left: at the rate measured since the first data
// byte once a few have gone (a real sign's adapter may add its own delay to every exchange),
// before that as the line's speed allows.
void Grabador::informarAvance()
{
    static constexpr qint64 MinimoMedido = 8;
    const qint64 enviados = m_resultado.enviados;
    const qint64 ahora = m_reloj.nsecsElapsed();
    if (m_inicioDatos < 0 && m_etapa == Etapa::Datos) {
        m_inicioDatos = ahora;
        m_enviadosAlInicio = enviados;
    }
    const qint64 medidos = m_inicioDatos < 0 ? 0 : enviados - m_enviadosAlInicio;
    const double nsPorByte = medidos >= MinimoMedido
                                 ? double(ahora - m_inicioDatos) / double(medidos)
                                 : double(NsPorByte9600);
    Avance a;
    a.enviados = enviados;
    a.total = qMax(m_total, enviados);
    a.restanteMs = qint64(double(a.total - enviados) * nsPorByte / 1e6 + 0.5);
    Q_EMIT avance(a);
}

// The label changes only when its text does.
void Grabador::setProgreso(const QString &texto)
{
    if (texto == m_progreso)
        return;
    m_progreso = texto;
    Q_EMIT progreso(texto);
}

// Sends `b` and waits for its answer: first until the byte has left the send buffer, then
// for the answer itself, each for at most ReplyTimeoutTicks. An answer that arrives while the
// byte is still leaving counts.
void Grabador::enviar(quint8 b, std::coroutine_handle<> quien)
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
    ++m_resultado.enviados;
    if (m_vueltas && m_llegada >= 0)
        m_vueltas->append(m_reloj.nsecsElapsed() - m_llegada);
    m_llegada = -1;
    informarAvance();
    alEscribir();
}

// The byte has left the send buffer: its answer is awaited from now on, unless it came already.
// (While the byte is being written, nothing has been received yet.)
void Grabador::alEscribir()
{
    if (m_fase != Fase::Enviando || MSComm1.OutBufferCount() != 0)
        return;
    m_fase = Fase::Respuesta;
    TickCount = 0;
    if (ReceivedByte != -1)
        reanudar(ReceivedByte);
}

void Grabador::pausar(int ticks, std::coroutine_handle<> quien)
{
    m_esperando = quien;
    if (!Timer1.isActive())
        Timer1.start();
    m_fase = Fase::Pausa;
    m_limite = ticks;
    TickCount = 0;
}

void Grabador::reanudar(int respuesta)
{
    m_fase = Fase::Libre;
    m_respuesta = respuesta;
    const auto quien = std::exchange(m_esperando, {});
    quien.resume();
    m_llegada = -1;
    comprobarFin();
}

void Grabador::comprobarFin()
{
    if (!m_tarea.terminada() || m_informada)
        return;
    // The recording's last step has run: its outcome is told from the event loop.
    m_informada = true;
    Timer1.stop();
    m_fase = Fase::Libre;
    const Resultado resultado = m_tarea.valor();
    QMetaObject::invokeMethod(
        this,
        [this, resultado] {
            m_activa = false;
            Q_EMIT terminada(resultado);
        },
        Qt::QueuedConnection);
}

bool Grabador::comparar(int enviado, int recibido)
{
    if (recibido == -1)
        return false;
    if (recibido != enviado) {
        log(QStringLiteral("Error de comparación. E: %1 R: %2").arg(enviado).arg(recibido));
        ++m_resultado.erroresComparacion;
        CharErrorFlag = true;
        RecordingErrorFlag = true;
    }
    return true;
}

// Every byte received overwrites the one before: the last one is the answer.
void Grabador::MSComm1_OnComm()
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

void Grabador::Timer1_Timer()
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
            log(QStringLiteral("Error de Timeout."));
            reanudar(-1);
        }
        break;
    }
}

} // namespace recording
