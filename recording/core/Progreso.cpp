#include "recording/core/Progreso.h"

namespace recording
{

Progreso::Progreso()
{
    m_reloj.start();
}

void Progreso::empezar(const sign::Plan &plan)
{
    m_texto.clear();
    m_total = BytesDeMarco + plan.bytes.size();
    m_inicioDatos = -1;
    m_enviadosAlInicio = 0;
}

// The time left: at the rate measured since the first data byte once a few have gone (a real
// sign's adapter may add its own delay to every exchange), before that as the line's speed
// allows.
Avance Progreso::avance(qint64 enviados, bool enDatos)
{
    static constexpr qint64 MinimoMedido = 8;
    const qint64 ahora = m_reloj.nsecsElapsed();
    if (m_inicioDatos < 0 && enDatos) {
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
    return a;
}

bool Progreso::cambia(const QString &texto)
{
    if (texto == m_texto)
        return false;
    m_texto = texto;
    return true;
}

std::optional<QString> Progreso::textoUnidad(const sign::Plan &plan, const sign::Unidad &unidad,
                                             bool ok)
{
    if (unidad.progreso < 0)
        return std::nullopt;
    switch (plan.formaProgreso) {
    case sign::FormaProgreso::Porcentaje:
        return QStringLiteral("Grabando: %1% completado").arg(unidad.progreso);
    case sign::FormaProgreso::Numero:
        if (!ok)
            return std::nullopt;
        return QStringLiteral("Grabando: %1% completado.")
            .arg(unidad.progreso, 2, 10, QLatin1Char('0'));
    }
    return std::nullopt;
}

} // namespace recording
