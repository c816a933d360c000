#include "tools/cartel/core/Protocolo.h"

namespace cartel
{

namespace byte = sign::byte;

Protocolo::Resultado Protocolo::recibir(quint8 byte)
{
    Resultado resultado;
    m_recibidos.append(char(byte));
    const qint64 numero = m_recibidos.size();
    if (m_cortada || numero == m_fallas.cortarEn) {
        // The sign loses the line as this byte arrives: it never acts on it.
        m_cortada = true;
        resultado.cortar = true;
        m_respuestas.append(-1);
        return resultado;
    }
    if (numero == m_fallas.caidaEn) {
        // The line drops as this byte arrives: it never reaches the sign, and a recording
        // under way is left as it was, incomplete, for the next session to find.
        m_estado = Estado::Reposo;
        resultado.caer = true;
        m_respuestas.append(-1);
        return resultado;
    }

    int respuesta = responder(byte, resultado);
    if (numero == m_fallas.ecoErroneo)
        respuesta = (respuesta + 255) % 256;
    if ((m_fallas.mudoDesde > 0 && numero >= m_fallas.mudoDesde) || numero == m_fallas.sinRespuesta)
        respuesta = -1;
    respuesta = conRuido(respuesta);
    resultado.respuesta = respuesta;
    m_respuestas.append(respuesta);
    return resultado;
}

int Protocolo::responder(quint8 byte, Resultado &resultado)
{
    if (byte == byte::Attention) {
        // Attention interrupts a recording: what was kept stays, incomplete.
        m_estado = Estado::Atento;
        return byte::Acknowledge;
    }
    switch (m_estado) {
    case Estado::Reposo:
        return byte;
    case Estado::Atento:
        m_estado = Estado::Reposo;
        if (byte == byte::ModelQuery)
            return m_fallas.modelo;
        if (byte == byte::Start) {
            if (m_fallas.rechazarInicio)
                return Rechazo;
            m_estado = Estado::Grabando;
            m_datos.clear();
            m_completa = false;
            ++m_grabaciones;
            return byte::Acknowledge;
        }
        return byte;
    case Estado::Grabando:
        if (byte == byte::End) {
            const qsizetype n = m_datos.size();
            if (n >= 2 && quint8(m_datos[n - 2]) == byte::ParagraphEnd &&
                quint8(m_datos[n - 1]) == byte::ClosingMark)
                m_datos.chop(2);
            m_estado = Estado::Reposo;
            m_completa = true;
            resultado.grabacionCompleta = true;
            return byte::Acknowledge;
        }
        m_datos.append(char(byte));
        return byte;
    }
    return byte;
}

int Protocolo::conRuido(int respuesta)
{
    if (respuesta < 0 || m_fallas.ruido <= 0)
        return respuesta;
    if (m_azar() % quint64(m_fallas.ruido) != 0)
        return respuesta;
    // Any byte but the right one, so that every noisy answer is a wrong one.
    return int((quint64(respuesta) + 1 + m_azar() % 255) % 256);
}

void Protocolo::sinRespuesta(qsizetype indice)
{
    if (indice >= 0 && indice < m_respuestas.size())
        m_respuestas[indice] = -1;
}

} // namespace cartel
