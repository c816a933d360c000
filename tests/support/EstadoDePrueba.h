#pragma once

#include "recording/core/Grabador.h"

#include <QStringList>

/// A status window for recordings run without widgets: the log as text (lines joined by line
/// feeds), every progress text shown and every progress of the bytes, in order.
class EstadoDePrueba : public recording::EstadoGrabacion
{
public:
    void iniciar() override
    {
        ++iniciados;
        log.clear();
        avances.clear();
        terminado = false;
    }
    void setProgreso(const QString &texto) override { progresos << texto; }
    bool LogLine(const QString &texto, bool nuevaLinea) override
    {
        if (nuevaLinea)
            log += QLatin1Char('\n');
        log += texto;
        return true;
    }
    void setAvance(const recording::Avance &avance) override { avances << avance; }
    void terminar(const recording::Resultado &r) override
    {
        terminado = true;
        resultado = r;
    }

    QString log;
    QStringList progresos;
    QList<recording::Avance> avances;
    int iniciados = 0;
    bool terminado = false;
    recording::Resultado resultado;
};

/// Short waits for the tests: a tick of 2 ms, so that the pauses of one tick between the steps
/// of a recording take next to nothing, and an answer awaited 250 ms (the virtual sign answers
/// within a millisecond; the margin is for a loaded machine).
inline recording::Duraciones duracionesDePrueba()
{
    recording::Duraciones d;
    d.TickMs = 2;
    d.ReplyTimeoutTicks = 125;
    d.SettleTicks = 1;
    d.SettleTicksOnce = 1;
    return d;
}

/// For a sign that answers nothing at all: no answer is on its way, so the wait for one can be
/// as short as the recorder allows without changing what the recording does.
inline recording::Duraciones duracionesSinRespuesta()
{
    recording::Duraciones d = duracionesDePrueba();
    d.ReplyTimeoutTicks = 10;
    return d;
}
