/*
 * Runs one recording as a chain of coroutines over an Enlace, each co_await suspending until the
 * link resumes it on an answer or a tick. ejecutar starts with either retries or a single attempt,
 * sends each run of units through RecordUnit, and always ends in FinishRecording. FinishRecording
 * sends the closing sequence, closes the port and builds the Resultado. parar keeps only the first
 * stop reason, tagged with m_etapa, the stage that every step updates before it sends anything.
 * lineaPerdida and cancelar change how desenlace reports the outcome.
 */
#include "recording/core/Grabacion.h"

#include "recording/core/Progreso.h"
#include "recording/core/Puertos.h"
#include "sign/core/Lenguaje.h"

#include <utility>

namespace recording
{

using sign::ClaseUnidad;
namespace byte = sign::byte;

Grabacion::Grabacion(Enlace &enlace, Avisos &avisos, const Duraciones &duraciones,
                     QString puertoCom)
    : m_enlace(enlace), m_avisos(avisos), m_duraciones(duraciones),
      m_puertoCom(std::move(puertoCom))
{
    // The port is in the outcome from the start, so a port that fails to open is still named.
    m_resultado.puerto = m_puertoCom;
}

// Start, the plan's runs of units, the closing.
Tarea<Resultado> Grabacion::ejecutar(sign::Plan plan)
{
    // The link's flags are public and outlive a recording; clearing them keeps an earlier
    // recording's errors out of this one.
    m_enlace.RecordingErrorFlag = false;
    m_enlace.CharErrorFlag = false;
    bool ok = false;
    if (plan.arranque == sign::Arranque::ConReintentos)
        ok = co_await StartRecording();
    else
        ok = co_await StartRecordingOnce();
    for (const sign::Tramo &tramo : plan.tramos) {
        // A failed unit stops every later run, and the closing is then skipped through ok.
        if (!ok)
            break;
        if (!tramo.encabezado.isEmpty())
            log(tramo.encabezado);
        // The part is named with its first percentage, so that the label never shows the
        // last part's figure beside this part's name.
        bool parteDicha = false;
        // Cleared for each run, so the run's success line below reflects only this run's byte
        // errors.
        m_enlace.CharErrorFlag = false;
        m_etapa = Etapa::Datos;
        // Units from primera up to but excluding ultima, e.g. 3 and 6 send units 3, 4 and 5; a
        // failed unit ends the loop.
        for (qint32 k = tramo.primera; ok && k < tramo.ultima; ++k) {
            const sign::Unidad &unidad = plan.unidades.at(k);
            ok = co_await RecordUnit(plan, unidad);
            if (!ok)
                parar(Causa::SinRespuesta, Etapa::Datos);
            // Progress changes only when textoUnidad yields a text; the exchange sets the part
            // once, just before the run's first text.
            if (const auto texto = Progreso::textoUnidad(plan, unidad, ok)) {
                if (!std::exchange(parteDicha, true))
                    m_avisos.setParte(tramo.parte);
                m_avisos.setProgreso(*texto);
            }
        }
        if (ok && !m_enlace.CharErrorFlag && !tramo.logrado.isEmpty())
            log(tramo.logrado, false);
    }
    // Runs even when ok is false, so the port is always closed and an outcome is always built.
    co_return co_await FinishRecording(ok);
}

Tarea<bool> Grabacion::StartRecording()
{
    // Overwrites any RetryCount set before ejecutar; only the single-attempt start leaves it
    // alone.
    RetryCount = DefaultRetryCount;
    m_avisos.anunciarInicio();
    log(QStringLiteral("Usando puerto COM %1.").arg(m_puertoCom), false);
    paso(QStringLiteral("Reconociendo dispositivo..."));
    if (!abrirPuerto())
        co_return false;
    // Settle after opening, before the first attention byte.
    co_await m_enlace.esperar(m_duraciones.SettleTicks);

    const int modelo = co_await Reconocer();
    co_await m_enlace.esperar(m_duraciones.SettleTicks);
    // The pause is taken even when recognition failed; a cut during it also ends the start.
    if (modelo == -1 || m_enlace.cortada())
        co_return false;

    paso(QStringLiteral("Comenzando grabación..."));
    int r = -1;
    // With no Acknowledge after RetryCount attempts, the last answer picks the cause: -1 means no
    // answer, any other value is an unexpected answer.
    for (int a = 0; a < RetryCount; ++a) {
        m_etapa = Etapa::Inicio;
        // The retry notice is given for the second and later attempts only, and not after a cut.
        if (a > 0 && !m_enlace.cortada())
            m_avisos.reintento();
        r = co_await m_enlace.SendAndRead(byte::Attention);
        // A cut exchange gives -1 without logging; returning here keeps it from being logged as a
        // retry.
        if (m_enlace.cortada())
            co_return false;
        if (r == byte::Acknowledge)
            co_return co_await Comenzar();
        log(QStringLiteral("  -Reintento %1 de %2").arg(a + 1).arg(RetryCount));
        co_await m_enlace.esperar(m_duraciones.SettleTicks);
    }
    parar(r == -1 ? Causa::SinRespuesta : Causa::RespuestaInesperada, Etapa::Inicio, r);
    co_return false;
}

// The start byte, once the sign is attending.
Tarea<bool> Grabacion::Comenzar()
{
    m_etapa = Etapa::Inicio;
    const int r = co_await m_enlace.SendAndRead(byte::Start);
    if (r == byte::Acknowledge)
        co_return true;
    // -1 means no answer; any other answer is a rejected start.
    parar(r == -1 ? Causa::SinRespuesta : Causa::InicioRechazado, Etapa::Inicio, r);
    co_return false;
}

// Recognition with RetryCount attempts: the model code, or -1.
Tarea<int> Grabacion::Reconocer()
{
    int r = -1;
    for (int a = 0; a < RetryCount; ++a) {
        m_etapa = Etapa::Atencion;
        if (a > 0 && !m_enlace.cortada())
            m_avisos.reintento();
        r = co_await m_enlace.SendAndRead(byte::Attention);
        if (m_enlace.cortada())
            co_return -1;
        // Once attended, a wrong model is not retried: only CompatibleModel lets recognition
        // succeed.
        if (r == byte::Acknowledge) {
            m_etapa = Etapa::Modelo;
            const int m = co_await m_enlace.SendAndRead(byte::ModelQuery);
            if (m == byte::CompatibleModel) {
                log(QStringLiteral("Cartel electrónico compatible."));
                co_return byte::CompatibleModel;
            }
            // A cut query also yields -1, and it must not be logged as a model mismatch.
            if (m_enlace.cortada())
                co_return -1;
            log(QStringLiteral("Error: el modelo de cartel no coincide."));
            parar(m == -1 ? Causa::SinRespuesta : Causa::ModeloIncorrecto, Etapa::Modelo, m);
            co_return -1;
        }
        log(QStringLiteral("  -Reintento %1 de %2").arg(a + 1).arg(RetryCount));
        co_await m_enlace.esperar(m_duraciones.SettleTicks);
    }
    log(QStringLiteral("Error: reintentos superados."));
    parar(r == -1 ? Causa::SinRespuesta : Causa::RespuestaInesperada, Etapa::Atencion, r);
    co_return -1;
}

Tarea<bool> Grabacion::StartRecordingOnce()
{
    m_avisos.anunciarInicio();
    log(QStringLiteral("Usando puerto COM %1.").arg(m_puertoCom), false);
    m_avisos.setProgreso(QStringLiteral("Reconociendo dispositivo..."));
    log(QStringLiteral("Reconociendo modelo de cartel..."));
    if (!abrirPuerto())
        co_return false;

    // A single try with no settle after opening; the short settle below is taken whether
    // recognition worked or not.
    bool reconocido = false;
    m_etapa = Etapa::Atencion;
    const int r = co_await m_enlace.SendAndRead(byte::Attention);
    if (r == byte::Acknowledge) {
        m_etapa = Etapa::Modelo;
        const int m = co_await m_enlace.SendAndRead(byte::ModelQuery);
        reconocido = m == byte::CompatibleModel;
        if (m_enlace.cortada())
            co_return false;
        log(reconocido ? QStringLiteral("Cartel electrónico compatible.")
                       : QStringLiteral("El modelo de cartel no coincide."));
        if (!reconocido)
            parar(m == -1 ? Causa::SinRespuesta : Causa::ModeloIncorrecto, Etapa::Modelo, m);
    } else {
        parar(r == -1 ? Causa::SinRespuesta : Causa::RespuestaInesperada, Etapa::Atencion, r);
    }
    co_await m_enlace.esperar(m_duraciones.SettleTicksOnce);
    if (!reconocido || m_enlace.cortada())
        co_return false;

    paso(QStringLiteral("Comenzando grabación..."));
    m_etapa = Etapa::Inicio;
    // The sign is asked for attention once more before the start byte.
    const int atento = co_await m_enlace.SendAndRead(byte::Attention);
    if (atento != byte::Acknowledge) {
        parar(atento == -1 ? Causa::SinRespuesta : Causa::RespuestaInesperada, Etapa::Inicio,
              atento);
        co_return false;
    }
    co_return co_await Comenzar();
}

// One unit of a plan, its bytes sent as its kind says (see sign::ClaseUnidad).
Tarea<bool> Grabacion::RecordUnit(const sign::Plan &plan, const sign::Unidad &unidad)
{
    // Only the unit's first `columnas` bytes are sent.
    const QByteArrayView propios = plan.de(unidad).first(unidad.columnas);
    // A byte cut short by the user's cancel is no fault of the character.
    const auto fallo = [&](const QString &que) {
        if (m_cancelada)
            return;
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
        // Every column is sent even after a failed one, and each failed column logs the character.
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
        // Starts false, so a digit with no bytes fails; otherwise the last byte decides, and
        // earlier failures only set the error flags.
        ok = false;
        for (const char b : propios)
            ok = co_await enviarSinDetenerse(quint8(b));
        break;
    // Control bytes stop at the first unanswered one and log nothing.
    case ClaseUnidad::Control:
        ok = co_await enviarTodos(propios);
        break;
    }
    co_return ok;
}

// The bytes in order until one goes unanswered.
Tarea<bool> Grabacion::enviarTodos(QByteArrayView bytes)
{
    for (const char b : bytes) {
        // SendAndCompare is false only without an answer; a wrong echo is logged and flagged, and
        // the sending goes on.
        if (!co_await m_enlace.SendAndCompare(quint8(b)))
            co_return false;
    }
    co_return true;
}

// A byte whose failure does not stop the sending (a column of a space, of a separation, of a
// turnero digit before its last): a time-out marks the character and the recording as faulty,
// so that neither is reported as recorded without errors.
Tarea<bool> Grabacion::enviarSinDetenerse(int b)
{
    const bool ok = co_await m_enlace.SendAndCompare(b);
    if (!ok) {
        m_enlace.CharErrorFlag = true;
        m_enlace.RecordingErrorFlag = true;
        // Only real time-outs are counted; after a cut, an exchange gives -1 without having been
        // sent.
        if (!m_enlace.cortada())
            ++m_resultado.sinRespuesta;
    }
    co_return ok;
}

Tarea<Resultado> Grabacion::FinishRecording(bool ok)
{
    // Clears the part, so the closing steps are not shown under the last run's name.
    m_avisos.setParte({});
    int r = -1;
    // A recording cut short sends no closing sequence.
    if (ok && !m_enlace.cortada()) {
        paso(QStringLiteral("Finalizando grabación..."));
        m_etapa = Etapa::Cierre;
        // Each closing byte must get its matching ClosingAnswers entry; the first mismatch stops
        // the closing, and r keeps that answer for desenlace.
        for (std::size_t k = 0; k < byte::Closing.size(); ++k) {
            r = co_await m_enlace.SendAndRead(byte::Closing[k]);
            if (r != byte::ClosingAnswers[k]) {
                parar(r == -1 ? Causa::SinRespuesta : Causa::RespuestaInesperada, Etapa::Cierre, r);
                break;
            }
        }
    }
    // Closed whether or not the closing sequence ran.
    if (m_enlace.MSComm1.PortOpen())
        m_enlace.MSComm1.setPortOpen(false);
    // A cancelled recording is told as such, in one line: it is no fault of the sign.
    if (m_cancelada) {
        paso(QStringLiteral("Grabación cancelada por el usuario."));
        co_return desenlace(ok, r);
    }
    // r is still -1 when the closing was skipped, so such a recording is logged as having errors.
    log(ok && r != -1 && !m_enlace.RecordingErrorFlag
            ? QStringLiteral("La grabación se realizó sin errores.")
            : QStringLiteral("Hubo errores en la grabación."));
    paso(QStringLiteral("Grabación finalizada."));
    co_return desenlace(ok, r);
}

void Grabacion::lineaPerdida()
{
    // Unlike parar, this overrides any cause already recorded.
    m_resultado.causa = Causa::LineaPerdida;
    m_resultado.etapa = m_etapa;
}

// The outcome, exact where the log is not: a closing answered wrongly is logged as a recording
// without errors, but the sign has not acknowledged the end of the message.
Resultado Grabacion::desenlace(bool ok, int r)
{
    Resultado resultado = m_resultado;
    resultado.enviados = m_enlace.enviados();
    resultado.erroresComparacion = m_enlace.erroresComparacion();
    // Closed only when the last answer seen was Acknowledge.
    resultado.cerrada = r == byte::Acknowledge;
    // Cancelling wins over a lost line, and a lost line wins over everything else; success needs
    // both ok and a closed message.
    if (m_cancelada) {
        resultado.desenlace = Desenlace::Cancelada;
        resultado.causa = Causa::Ninguna;
    } else if (resultado.causa == Causa::LineaPerdida) {
        resultado.desenlace = Desenlace::Detenida;
    } else if (ok && resultado.cerrada) {
        resultado.desenlace =
            m_enlace.RecordingErrorFlag ? Desenlace::ConErrores : Desenlace::SinErrores;
        resultado.causa = Causa::Ninguna;
    } else {
        resultado.desenlace = Desenlace::Detenida;
        // A stop with no recorded cause is reported as no answer at the stage reached.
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
void Grabacion::parar(Causa causa, Etapa etapa, int codigo)
{
    // Later calls are ignored, so the outcome names what stopped the recording first.
    if (m_resultado.causa != Causa::Ninguna)
        return;
    m_resultado.causa = causa;
    m_resultado.etapa = etapa;
    m_resultado.codigo = codigo;
}

// Opens COM m_puertoCom; a port that will not open is logged and named as the reason.
bool Grabacion::abrirPuerto()
{
    MSComm &puerto = m_enlace.MSComm1;
    // The port list's text becomes the COM number; text that is not a number gives 0.
    puerto.CommPort = m_puertoCom.toInt();
    const bool abierto = puerto.setPortOpen(true);
    // Recorded even on failure, so the outcome names the device tried.
    m_resultado.dispositivo = puerto.ruta();
    if (abierto)
        return true;
    log(QStringLiteral("Error: no se pudo abrir el puerto COM %1: no existe o está en uso.")
            .arg(m_puertoCom));
    switch (puerto.fallo()) {
    case MSComm::Fallo::NoExiste:
    // An unknown failure is reported as a missing port.
    case MSComm::Fallo::Ninguno:
        parar(Causa::PuertoInexistente, Etapa::Apertura);
        break;
    case MSComm::Fallo::SinPermiso:
        parar(Causa::SinPermiso, Etapa::Apertura);
        break;
    case MSComm::Fallo::Ocupado:
        parar(Causa::PuertoOcupado, Etapa::Apertura);
        // For a busy port, the other processes found for the device go into the outcome.
        m_resultado.procesos = otrosProcesos(m_resultado.dispositivo);
        break;
    case MSComm::Fallo::NoEsSerie:
        parar(Causa::PuertoNoSirve, Etapa::Apertura);
        m_resultado.detalle = puerto.errorString();
        break;
    }
    return false;
}

void Grabacion::log(const QString &texto, bool nuevaLinea)
{
    m_avisos.log(texto, nuevaLinea);
}

// A step of the recording: on the progress label and in the log.
void Grabacion::paso(const QString &texto)
{
    // The same text goes to the progress label and, on its own line, to the log.
    m_avisos.setProgreso(texto);
    log(texto);
}

} // namespace recording
