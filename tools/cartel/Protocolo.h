#pragma once

#include <QByteArray>
#include <QList>

namespace cartel
{

/// Bytes with a meaning of their own on the sign's line.
namespace codigo
{
inline constexpr quint8 Modelo = 1;      ///< after attention: asks the model code
inline constexpr quint8 Inicio = 2;      ///< after attention: starts a recording
inline constexpr quint8 Rechazo = 21;    ///< answer of a sign that refuses to record
inline constexpr quint8 Atencion = 195;  ///< wakes the sign in any state
inline constexpr quint8 Atento = 196;    ///< answer to attention, start and end
inline constexpr quint8 Fin = 197;       ///< ends a recording
inline constexpr quint8 Espacios = 201;  ///< closes a paragraph; first byte of the closing
inline constexpr quint8 FinNumero = 208; ///< ends a turnero number
inline constexpr quint8 SeparaMsj = 209; ///< after 201: the message separator
inline constexpr quint8 Cierre = 210;    ///< second byte of the closing 201, 210, 197
inline constexpr int ModeloPorOmision = 90;
} // namespace codigo

/// Faults the virtual sign can be told to show. Byte numbers count every byte received in
/// the session from 1; 0 leaves the fault off.
struct Fallas {
    qint64 mudoDesde = 0;    ///< no answer to this byte nor to any later one
    qint64 sinRespuesta = 0; ///< this byte alone is not answered
    qint64 ecoErroneo = 0;   ///< the answer to this byte is one less (mod 256)
    qint64 cortarEn = 0;     ///< this byte is not answered and the line goes down
    int modelo = codigo::ModeloPorOmision;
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
    };

    explicit Protocolo(const Fallas &fallas = {}) : m_fallas(fallas) {}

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

    Fallas m_fallas;
    Estado m_estado = Estado::Reposo;
    QByteArray m_recibidos;
    QList<int> m_respuestas;
    QByteArray m_datos;
    int m_grabaciones = 0;
    bool m_completa = false;
    bool m_cortada = false;
};

} // namespace cartel
