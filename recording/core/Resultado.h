#pragma once

#include <QString>
#include <QStringList>

namespace recording
{

/// How a recording ended, as a whole.
enum class Desenlace {
    SinErrores, ///< sent to the end, every byte answered as due, the closing acknowledged
    ConErrores, ///< sent to the end and closed, but some bytes came back wrong or unanswered
    Detenida,   ///< stopped before its end; `causa` says why
    Cancelada,  ///< stopped by the user after the byte in flight
};

/// Why a recording stopped.
enum class Causa {
    Ninguna,
    SinRespuesta,        ///< the sign stopped answering, at `etapa`
    RespuestaInesperada, ///< the sign answered `codigo` where another answer was due, at `etapa`
    ModeloIncorrecto,    ///< the model query was answered `codigo`
    InicioRechazado,     ///< the start was answered `codigo`
    LineaPerdida,        ///< the line went away (adapter pulled out, the other end closed)
    PuertoOcupado,       ///< the port is held by another program (`procesos`, when known)
    SinPermiso,          ///< this user may not open the port
    PuertoInexistente,   ///< the COM number names no device here
    PuertoNoSirve,       ///< the device could not be opened as a serial line (`detalle`)
};

/// The part of the exchange a recording had reached.
enum class Etapa { Apertura, Atencion, Modelo, Inicio, Datos, Cierre };

/// The exact outcome of one recording.
struct Resultado {
    Desenlace desenlace = Desenlace::Detenida;
    Causa causa = Causa::Ninguna;
    Etapa etapa = Etapa::Apertura;
    int codigo = -1;            ///< the answer received, for the causes that name one
    int erroresComparacion = 0; ///< echoes that differed from the byte sent
    int sinRespuesta = 0;       ///< bytes left unanswered without stopping the recording
    QString puerto;             ///< the COM number as chosen
    QString dispositivo;        ///< the device it names, when it was found
    QString detalle;            ///< the system's own words for a port that would not open
    QStringList procesos;       ///< other processes holding the device, as "name (pid N)"
    qint64 enviados = 0;        ///< bytes written to the line
    bool cerrada = false;       ///< the closing sequence was answered to its last byte

    bool sinErrores() const { return desenlace == Desenlace::SinErrores; }
    /// Whether the sign took the whole message (with or without wrong echoes).
    bool completa() const
    {
        return desenlace == Desenlace::SinErrores || desenlace == Desenlace::ConErrores;
    }
};

/// The outcome in one line, with its cause and the stage it was reached at: a summary for
/// whoever studies a recording (the log and the bench), not advice.
QString textoResultado(const Resultado &resultado);

/// What the shop owner is told at the end of a recording: whether the sign took the message,
/// and what to do when it did not.
struct Consejo {
    QString texto;
    bool grabado = false; ///< the sign took the whole message without errors
};

/// Where the user chooses the sign's port, named by the advice that sends them there.
enum class EleccionPuerto {
    Ventana,        ///< the windows' "Opciones Avanzadas"
    LineaDeOrdenes, ///< the command line's --puerto
    Pagina          ///< the list of signs on the page of `cartel servir`
};

/// The advice for `resultado`, in plain words.
Consejo consejo(const Resultado &resultado, EleccionPuerto eleccion = EleccionPuerto::Ventana);

/// How far a recording has gone.
struct Avance {
    qint64 enviados = 0;   ///< bytes written to the line so far
    qint64 total = 0;      ///< bytes the whole recording sends when every exchange goes well
    qint64 restanteMs = 0; ///< the time the bytes left are expected to take
};

/// The progress in words: "1234 de 4100 bytes, quedan 3 s" while the recording runs,
/// "1234 de 4100 bytes enviados" once it has ended.
QString textoAvance(const Avance &avance, bool terminada = false);

} // namespace recording
