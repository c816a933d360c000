#pragma once

#include "recording/core/Resultado.h"
#include "sign/core/Lenguaje.h"
#include "sign/core/Plan.h"

#include <QElapsedTimer>
#include <QString>

#include <optional>

namespace recording
{

/// How far the recording under way has gone, as its status window is told: the bytes sent of
/// the total with the time left (Avance), and the progress label's texts, each told only when
/// the label is to change.
class Progreso
{
public:
    /// Bytes of the handshakes (attention and model query, attention and start) and the
    /// closing around a plan's own bytes.
    static constexpr qint64 BytesDeMarco = 4 + qint64(sign::byte::Closing.size());
    /// The time one byte and its echo take on the line at 9600 baud, 10 bits each way.
    static constexpr qint64 NsPorByte9600 = 2 * 10 * 1'000'000'000LL / 9600;

    Progreso();

    /// A recording of `plan` begins: nothing sent, the label not told anything yet.
    void empezar(const sign::Plan &plan);
    /// The attention byte is tried once more: one byte more than planned.
    void reintento() { ++m_total; }

    /// The progress with `enviados` bytes sent; `enDatos` once the plan's own bytes go out.
    Avance avance(qint64 enviados, bool enDatos);

    /// Whether the label is to show `texto`: only when it does not show it already.
    bool cambia(const QString &texto);

    /// The label's text once `unidad` of `plan` is sent (`ok`: it went well), as the plan
    /// shows its progress; none for a unit that moves no progress.
    static std::optional<QString> textoUnidad(const sign::Plan &plan, const sign::Unidad &unidad,
                                              bool ok);

private:
    QElapsedTimer m_reloj;
    QString m_texto;               ///< what the label was told last
    qint64 m_total = 0;            ///< bytes the recording under way sends, retries included
    qint64 m_inicioDatos = -1;     ///< when its first data byte was written
    qint64 m_enviadosAlInicio = 0; ///< bytes written by then
};

} // namespace recording
