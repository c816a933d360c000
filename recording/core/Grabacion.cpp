#include "recording/core/Grabacion.h"

#include "message/core/mdlArchivos.h"
#include "recording/core/Turnero.h"
#include "recording/core/mdlPuertoSerie.h"

namespace recording
{

Grabacion::Grabacion(PuertoSerie &link, EstadoGrabacion &estado, const QString &puertoCom,
                     int spaceColumns)
    : m_link(link), m_estado(estado), m_puertoCom(puertoCom), m_spaceColumns(spaceColumns)
{
    m_link.setEstado(&m_estado);
}

void Grabacion::log(const QString &texto, bool nuevaLinea)
{
    m_estado.LogLine(texto, nuevaLinea);
}

// A step of the recording: on the progress label and in the log.
void Grabacion::paso(const QString &texto)
{
    m_estado.setProgreso(texto);
    log(texto);
}

bool Grabacion::abrirPuerto()
{
    m_link.MSComm1.CommPort = m_puertoCom.toInt();
    if (m_link.MSComm1.setPortOpen(true))
        return true;
    log(QStringLiteral("Error: no se pudo abrir el puerto COM %1: no existe o está en uso.")
            .arg(m_puertoCom));
    return false;
}

// The bytes in order until one goes unanswered.
bool Grabacion::enviarTodos(const QList<int> &bytes)
{
    bool ok = true;
    for (int b : bytes) {
        ok = m_link.SendAndCompare(b);
        if (!ok)
            break;
    }
    return ok;
}

// A column whose failure does not stop the sending (of a space, of a separation, of a turnero
// digit before its last): a time-out marks the character and the recording as faulty, so that
// neither is reported as recorded without errors.
bool Grabacion::enviarSinDetenerse(int b)
{
    const bool ok = m_link.SendAndCompare(b);
    if (!ok) {
        m_link.CharErrorFlag = true;
        m_link.RecordingErrorFlag = true;
    }
    return ok;
}

bool Grabacion::GrabarTotal(const QList<message::ParagraphRecord> &paragraphs,
                            const QString &fontFolder, bool joined)
{
    bool ok = StartRecording();
    if (ok) {
        m_link.RecordingErrorFlag = false;
        const qsizetype n = paragraphs.size();
        for (qsizetype i = 1; i <= n; ++i) {
            const message::ParagraphRecord &p = paragraphs.at(i - 1);
            if (p.ignore)
                continue;
            log(QStringLiteral("Grabando párrafo %1 de %2...").arg(i).arg(n));
            m_link.CharErrorFlag = false;
            ok = RecordText(p.text, message::mdlArchivos::rutaFuente(fontFolder, p.fontFile),
                            p.separation);
            if (!joined && ok)
                ok = SendEffect(QStringLiteral("1"));
            if (!ok)
                break;
            if (!m_link.CharErrorFlag)
                log(QStringLiteral(" OK."), false);
        }
    }
    return FinishRecording(ok);
}

bool Grabacion::GrabarParcial(const QString &texto, const QString &seleccion,
                              const QString &fontPath, int separation)
{
    m_link.RecordingErrorFlag = false;
    m_link.CharErrorFlag = false;
    bool ok = StartRecording();
    if (ok) {
        if (!seleccion.isEmpty()) {
            log(QStringLiteral("Grabando selección: ") + seleccion);
            ok = RecordText(seleccion, fontPath, separation);
        } else {
            log(QStringLiteral("Grabando párrafo actual..."));
            ok = RecordText(texto, fontPath, separation);
            if (ok && !m_link.CharErrorFlag)
                log(QStringLiteral("OK"), false);
        }
    }
    return FinishRecording(ok);
}

bool Grabacion::StartRecording()
{
    RetryCount = DefaultRetryCount;
    m_estado.iniciar();
    log(QStringLiteral("Usando puerto COM %1.").arg(m_puertoCom), false);
    paso(QStringLiteral("Reconociendo dispositivo..."));
    if (!abrirPuerto())
        return false;
    m_link.esperar(SettleTicks);

    const int result = Reconocer();
    m_link.esperar(SettleTicks);
    if (result == -1)
        return false;

    paso(QStringLiteral("Comenzando grabación..."));
    for (int a = 0; a < RetryCount; ++a) {
        if (m_link.SendAndRead(Attention) == Acknowledge)
            return m_link.SendAndRead(Start) == Acknowledge;
        log(QStringLiteral("  -Reintento %1 de %2").arg(a + 1).arg(RetryCount));
        m_link.esperar(SettleTicks);
    }
    return false;
}

// Recognition with RetryCount attempts: the model code, or -1.
int Grabacion::Reconocer()
{
    for (int a = 0; a < RetryCount; ++a) {
        if (m_link.SendAndRead(Attention) == Acknowledge) {
            if (m_link.SendAndRead(ModelQuery) == CompatibleModel) {
                log(QStringLiteral("Cartel electrónico compatible."));
                return CompatibleModel;
            }
            log(QStringLiteral("Error: el modelo de cartel no coincide."));
            return -1;
        }
        log(QStringLiteral("  -Reintento %1 de %2").arg(a + 1).arg(RetryCount));
        m_link.esperar(SettleTicks);
    }
    log(QStringLiteral("Error: reintentos superados."));
    return -1;
}

bool Grabacion::RecordText(const QString &text, const QString &fontPath, int separation)
{
    const QList<Unidad> plan = PlanTexto(text, fontPath, separation, m_spaceColumns);
    const auto fallo = [&](const Unidad &u, const QString &que) {
        log(QStringLiteral("Error: caracter %1 (%2) no se grabó correctamente.")
                .arg(u.posicion)
                .arg(que));
    };
    bool ok = true;
    for (const Unidad &unit : plan) {
        switch (unit.clase) {
        case ClaseUnidad::Efecto:
            ok = enviarTodos(unit.bytes);
            if (!ok)
                fallo(unit, QStringLiteral("efecto ") + unit.caracter);
            break;
        case ClaseUnidad::Espacio:
            // Every column of a space is sent, each failure on its own line.
            for (int b : unit.bytes) {
                ok = enviarSinDetenerse(b);
                if (!ok)
                    fallo(unit, unit.caracter);
            }
            break;
        case ClaseUnidad::Caracter:
            ok = RecordCharacter(unit);
            if (!ok)
                fallo(unit, unit.caracter);
            break;
        }
        m_estado.setProgreso(
            QStringLiteral("Grabando: %1% completado").arg(qint64(unit.fin) * 100 / text.size()));
        if (!ok)
            break;
    }
    return ok;
}

bool Grabacion::RecordCharacter(const Unidad &caracter)
{
    bool ok = true;
    for (int v : caracter.bytes) {
        ok = SendColumn(v);
        if (!ok)
            return false;
    }
    for (int k = 0; k < caracter.separacion; ++k)
        ok = enviarSinDetenerse(BlankColumn);
    return ok;
}

bool Grabacion::SendEffect(const QString &letra)
{
    return enviarTodos(bytesEfecto(letra));
}

bool Grabacion::SendColumn(int v)
{
    return m_link.SendAndCompare(v != 0 ? v : BlankColumn);
}

bool Grabacion::FinishRecording(bool ok)
{
    int r = -1;
    if (ok) {
        paso(QStringLiteral("Finalizando grabación..."));
        r = m_link.SendAndRead(Closing[0]);
        if (r == Closing[0]) {
            r = m_link.SendAndRead(Closing[1]);
            if (r == Closing[1])
                r = m_link.SendAndRead(Closing[2]);
        }
    }
    if (m_link.MSComm1.PortOpen())
        m_link.MSComm1.setPortOpen(false);
    if (!ok || r == -1 || m_link.RecordingErrorFlag)
        log(QStringLiteral("Hubo errores en la grabación."));
    else
        log(QStringLiteral("La grabación se realizó sin errores."));
    paso(QStringLiteral("Grabación finalizada."));
    m_estado.terminar();
    return r == Acknowledge;
}

bool Grabacion::RecordTurnero(int s)
{
    m_link.RecordingErrorFlag = false;
    bool ok = StartRecordingOnce();
    for (int t = 0; ok && t <= 9; ++t) {
        for (int u = 0; ok && u <= 9; ++u) {
            ok = SendTurneroDigit(t, s) && m_link.SendAndCompare(BlankColumn) &&
                 SendTurneroDigit(u, s) && m_link.SendAndCompare(NumberEnd) &&
                 m_link.SendAndCompare(NumberAdvance);
            if (ok)
                m_estado.setProgreso(QStringLiteral("Grabando: %1%2% completado.").arg(t).arg(u));
        }
    }
    return FinishRecording(ok);
}

// Every column is sent; only the last one's answer counts.
bool Grabacion::SendTurneroDigit(int d, int s)
{
    bool ok = false;
    for (int v : columnasDigito(d, s))
        ok = enviarSinDetenerse(v);
    return ok;
}

bool Grabacion::StartRecordingOnce()
{
    m_estado.iniciar();
    log(QStringLiteral("Usando puerto COM %1.").arg(m_puertoCom), false);
    m_estado.setProgreso(QStringLiteral("Reconociendo dispositivo..."));
    log(QStringLiteral("Reconociendo modelo de cartel..."));
    if (!abrirPuerto())
        return false;

    bool recognised = false;
    if (m_link.SendAndRead(Attention) == Acknowledge) {
        recognised = m_link.SendAndRead(ModelQuery) == CompatibleModel;
        log(recognised ? QStringLiteral("Cartel electrónico compatible.")
                       : QStringLiteral("El modelo de cartel no coincide."));
    }
    m_link.esperar(1);
    if (!recognised)
        return false;

    paso(QStringLiteral("Comenzando grabación..."));
    return m_link.SendAndRead(Attention) == Acknowledge && m_link.SendAndRead(Start) == Acknowledge;
}

} // namespace recording
