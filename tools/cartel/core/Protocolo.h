#pragma once

#include "sign/core/Lenguaje.h"

#include <QByteArray>
#include <QList>

#include <random>

namespace cartel
{

/// The answer of a virtual sign told to refuse a recording: it answers the start byte with
/// this instead of the acknowledgement.
inline constexpr quint8 Rechazo = 21;

/// Faults the virtual sign can be told to show. Byte numbers count every byte received in
/// the session from 1; 0 leaves the fault off.
struct Fallas {
    qint64 mudoDesde = 0;    ///< no answer to this byte nor to any later one
    qint64 sinRespuesta = 0; ///< this byte alone is not answered
    qint64 ecoErroneo = 0;   ///< the answer to this byte is one less (mod 256)
    qint64 cortarEn = 0;     ///< this byte is not answered and the line goes down
    qint64 caidaEn = 0;      ///< this byte is not answered, the line drops and comes back
    qint64 ruido = 0;        ///< about one answer in this many is another, random byte
    quint64 semilla = 1;     ///< the seed of the noise: the same seed, the same noise
    int modelo = sign::byte::CompatibleModel;
    bool rechazarInicio = false; ///< the start byte is answered 21 and nothing is recorded
};

/// The sign's side of the line: one answer (or none) for each byte received, and the memory
/// it keeps. Knows nothing of timing or of the device the bytes travel on.
class Protocolo
{
public:
    struct Resultado {
        int respuesta = -1;             ///< the byte to send back, -1 for none
        bool grabacionCompleta = false; ///< this byte completed a recording
        bool cortar = false;            ///< the line goes down at this byte
        bool caer = false;              ///< the line drops at this byte; the sign keeps running
    };

    explicit Protocolo(const Fallas &fallas = {}) : m_fallas(fallas), m_azar(fallas.semilla) {}

    Resultado recibir(quint8 byte);
    /// The answer decided for byte number `indice` (from 0) never left: the line went down.
    void sinRespuesta(qsizetype indice);

    const QByteArray &recibidos() const { return m_recibidos; }
    const QList<int> &respuestas() const { return m_respuestas; }
    int grabaciones() const { return m_grabaciones; }
    bool completa() const { return m_completa; }
    /// The data of the last recording, without the closing 201, 210.
    const QByteArray &datos() const { return m_datos; }
    /// A recording has started and has not ended.
    bool grabando() const { return m_estado == Estado::Grabando; }

    /// Starts with `datos` in memory, as an earlier session left them.
    void cargar(const QByteArray &datos, bool completa)
    {
        m_datos = datos;
        m_completa = completa;
    }

private:
    enum class Estado { Reposo, Atento, Grabando };

    int responder(quint8 byte, Resultado &resultado);
    int conRuido(int respuesta);

    Fallas m_fallas;
    Estado m_estado = Estado::Reposo;
    QByteArray m_recibidos;
    QList<int> m_respuestas;
    QByteArray m_datos;
    int m_grabaciones = 0;
    bool m_completa = false;
    bool m_cortada = false;
    std::mt19937_64 m_azar; ///< the noise; its raw output is the same on every library
};

} // namespace cartel
