/*
 * Builds the Spanish texts a finished recording is reported with. textoResultado gives a one-line
 * summary of the outcome, consejo gives the advice text with a flag, and textoAvance formats the
 * bytes sent and the time left. Shared phrase builders make the summary and the advice use the
 * same words for a cause, while noGrabado fits the advice to where the port was chosen.
 */
#include "recording/core/Resultado.h"

namespace recording
{

namespace
{

// Each stage gives a phrase that follows a verb, as in "el cartel no respondió a la consulta de
// modelo".
QString enEtapa(Etapa etapa)
{
    switch (etapa) {
    case Etapa::Apertura:
        return QStringLiteral("al abrir el puerto");
    case Etapa::Atencion:
        return QStringLiteral("al pedido de atención");
    case Etapa::Modelo:
        return QStringLiteral("a la consulta de modelo");
    case Etapa::Inicio:
        return QStringLiteral("al inicio de la grabación");
    case Etapa::Datos:
        return QStringLiteral("durante el envío de los datos");
    case Etapa::Cierre:
        return QStringLiteral("al cierre de la grabación");
    }
    return {};
}

QString porOtros(const QStringList &procesos)
{
    // An empty list adds nothing; two processes give " (a (pid 1), b (pid 2))".
    return procesos.isEmpty()
               ? QString()
               : QStringLiteral(" (") + procesos.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// The words both the summary and the advice use for a cause.

QString modeloAjeno(const Resultado &r)
{
    return QStringLiteral("el equipo conectado no es un cartel compatible (respondió %1)")
        .arg(r.codigo);
}

QString inicioRechazado(const Resultado &r)
{
    return QStringLiteral("rechazó la grabación (respondió %1)").arg(r.codigo);
}

QString lineaPerdida()
{
    return QStringLiteral("se perdió la conexión con el cartel");
}

QString puertoOcupado(const Resultado &r)
{
    return QStringLiteral("el puerto COM %1 está en uso por otro programa").arg(r.puerto) +
           porOtros(r.procesos);
}

QString sinPermiso(const Resultado &r)
{
    return QStringLiteral("no tiene permiso para usar el puerto COM %1; agregue su usuario al "
                          "grupo dialout y vuelva a iniciar la sesión")
        .arg(r.puerto);
}

QString puertoInexistente(const Resultado &r)
{
    return QStringLiteral("el puerto COM %1 no existe en este equipo").arg(r.puerto);
}

QString incompleto()
{
    return QStringLiteral("el cartel puede haber quedado con un mensaje incompleto.");
}

QString causa(const Resultado &r)
{
    switch (r.causa) {
    case Causa::Ninguna:
        return QStringLiteral("sin causa conocida");
    case Causa::SinRespuesta:
        // The processes found holding the port follow a semicolon, and only when at least one was
        // found.
        return QStringLiteral("el cartel no respondió ") + enEtapa(r.etapa) +
               (r.procesos.isEmpty() ? QString()
                                     : QStringLiteral("; tienen abierto el puerto: ") +
                                           r.procesos.join(QStringLiteral(", ")));
    case Causa::RespuestaInesperada:
        return QStringLiteral("el cartel respondió %1 ").arg(r.codigo) + enEtapa(r.etapa) +
               QStringLiteral(", que no es la respuesta esperada");
    case Causa::ModeloIncorrecto:
        return modeloAjeno(r);
    case Causa::InicioRechazado:
        return QStringLiteral("el cartel ") + inicioRechazado(r);
    case Causa::LineaPerdida:
        return lineaPerdida();
    case Causa::PuertoOcupado:
        return puertoOcupado(r);
    case Causa::SinPermiso:
        return sinPermiso(r);
    case Causa::PuertoInexistente:
        return puertoInexistente(r);
    case Causa::PuertoNoSirve:
        // The detail follows a colon only when it is not empty.
        return QStringLiteral("no se pudo abrir el puerto COM %1").arg(r.puerto) +
               (r.detalle.isEmpty() ? QString() : QStringLiteral(": ") + r.detalle);
    }
    return {};
}

// Why a recording that stopped left the sign without the message, and what to do.
QString noGrabado(const Resultado &r, EleccionPuerto eleccion)
{
    QString elegido;
    QString elija;
    // elegido names where the port was chosen and fits into sentences such as "Revise el cable y
    // ..."; elija is a whole sentence saying where to choose again. Both stay empty for a value
    // not listed.
    switch (eleccion) {
    case EleccionPuerto::Ventana:
        elegido = QStringLiteral("el puerto elegido en Opciones Avanzadas");
        elija = QStringLiteral("Elija el puerto del cartel en Opciones Avanzadas.");
        break;
    case EleccionPuerto::LineaDeOrdenes:
        elegido = QStringLiteral("el número de puerto dado con --puerto");
        elija = QStringLiteral("Revise el número dado con --puerto (cartel puertos los lista).");
        break;
    case EleccionPuerto::Pagina:
        elegido = QStringLiteral("el cartel elegido en la lista");
        elija = QStringLiteral("Elija el cartel en la lista de carteles.");
        break;
    }
    switch (r.causa) {
    case Causa::Ninguna:
        return QStringLiteral("la grabación se detuvo sin causa conocida; vuelva a grabar.");
    case Causa::SinRespuesta:
        // The sign answered the attention byte, so it is there: the log's "el modelo de cartel
        // no coincide" after a time-out means no model came back, not another one.
        if (r.procesos.isEmpty() && r.etapa == Etapa::Modelo)
            return QStringLiteral("no respondió a tiempo a la consulta de modelo (Error de "
                                  "Timeout), así que no se pudo comprobar su modelo. Revise el "
                                  "cable y vuelva a grabar.");
        if (r.procesos.isEmpty())
            return QStringLiteral("no responde. ¿Está encendido y conectado? Revise el cable y "
                                  "%1.")
                .arg(elegido);
        // Another program on the line takes the sign's answers (a modem manager probing a new
        // adapter, a terminal left open).
        return (r.procesos.size() == 1
                    ? QStringLiteral("no responde y otro programa tiene abierto el puerto COM "
                                     "%1%2. Ciérrelo y vuelva a grabar.")
                    : QStringLiteral("no responde y otros programas tienen abierto el puerto "
                                     "COM %1%2. Ciérrelos y vuelva a grabar."))
            .arg(r.puerto, porOtros(r.procesos));
    case Causa::RespuestaInesperada:
        // An unexpected answer to the attention byte points the user at the port choice; at later
        // stages the advice is to record again.
        if (r.etapa == Etapa::Atencion)
            return QStringLiteral("el equipo conectado respondió %1 al pedido de atención, que "
                                  "no es la respuesta de un cartel. Revise %2.")
                .arg(r.codigo)
                .arg(elegido);
        return QStringLiteral("respondió %1 ").arg(r.codigo) + enEtapa(r.etapa) +
               QStringLiteral(", que no es la respuesta esperada; vuelva a grabar.");
    case Causa::ModeloIncorrecto:
        return modeloAjeno(r) + QLatin1Char('.');
    case Causa::InicioRechazado:
        return inicioRechazado(r) + QLatin1Char('.');
    case Causa::LineaPerdida:
        return lineaPerdida() + QLatin1Char('.');
    case Causa::PuertoOcupado:
        // With no holder known the advice adds what to do; otherwise the list inside puertoOcupado
        // already names them.
        if (r.procesos.isEmpty())
            return puertoOcupado(r) +
                   QStringLiteral(". Cierre el programa que lo usa y vuelva a grabar.");
        return puertoOcupado(r) + QLatin1Char('.');
    case Causa::SinPermiso:
        return sinPermiso(r) + QLatin1Char('.');
    case Causa::PuertoInexistente:
        // A missing port asks about the adapter and then repeats where to choose the port.
        return puertoInexistente(r) + QStringLiteral(". ¿Está conectado el adaptador? ") + elija;
    case Causa::PuertoNoSirve:
        return QStringLiteral("el puerto COM %1 no es un puerto serie que se pueda usar")
                   .arg(r.puerto) +
               (r.detalle.isEmpty() ? QString() : QStringLiteral(" (") + r.detalle + u')') +
               QStringLiteral(". ") + elija;
    }
    return {};
}

} // namespace

QString textoResultado(const Resultado &r)
{
    switch (r.desenlace) {
    case Desenlace::SinErrores:
        return QStringLiteral("Grabado sin errores.");
    case Desenlace::ConErrores: {
        QStringList errores;
        // Only nonzero counts are listed and joined with " y ": 2 compare errors and 1 silent byte
        // give "Grabado con 2 errores de comparación y 1 byte sin respuesta."
        if (r.erroresComparacion > 0)
            errores
                << (r.erroresComparacion == 1
                        ? QStringLiteral("1 error de comparación")
                        : QStringLiteral("%1 errores de comparación").arg(r.erroresComparacion));
        if (r.sinRespuesta > 0)
            errores << (r.sinRespuesta == 1
                            ? QStringLiteral("1 byte sin respuesta")
                            : QStringLiteral("%1 bytes sin respuesta").arg(r.sinRespuesta));
        return QStringLiteral("Grabado con ") + errores.join(QStringLiteral(" y ")) +
               QLatin1Char('.');
    }
    case Desenlace::Detenida:
        // A stopped recording's summary uses the short cause phrase; a cancelled one gives a fixed
        // warning that the message may be incomplete.
        return QStringLiteral("Detenida: ") + causa(r) + QLatin1Char('.');
    case Desenlace::Cancelada:
        return QStringLiteral("Cancelada: ") + incompleto();
    }
    return {};
}

Consejo consejo(const Resultado &r, EleccionPuerto eleccion)
{
    switch (r.desenlace) {
    case Desenlace::SinErrores:
        // Only this outcome gives true as the second value.
        return {QStringLiteral("El cartel quedó grabado."), true};
    case Desenlace::ConErrores:
        // The message is picked by which count is zero: no silent bytes means compare errors only,
        // no compare errors means silent bytes only, and otherwise both are named.
        if (r.sinRespuesta == 0)
            return {QStringLiteral(
                        "El cartel quedó grabado con errores de comparación: vuelva a grabar."),
                    false};
        if (r.erroresComparacion == 0)
            return {QStringLiteral("El cartel quedó grabado con datos sin respuesta: vuelva a "
                                   "grabar."),
                    false};
        return {QStringLiteral("El cartel quedó grabado con errores de comparación y datos sin "
                               "respuesta: vuelva a grabar."),
                false};
    case Desenlace::Detenida:
        // The advice for a stopped recording appends noGrabado's explanation, which depends on how
        // the port was chosen.
        return {QStringLiteral("El cartel NO quedó grabado: ") + noGrabado(r, eleccion), false};
    case Desenlace::Cancelada:
        return {QStringLiteral("Grabación cancelada: ") + incompleto(), false};
    }
    return {};
}

QString textoAvance(const Avance &a, bool terminada)
{
    const QString bytes = QStringLiteral("%1 de %2 bytes").arg(a.enviados).arg(a.total);
    // A finished recording shows only the byte counts, with no time left.
    if (terminada)
        return bytes + QStringLiteral(" enviados");
    // Whole seconds, rounded up: "quedan 0 s" only once nothing is left to send.
    const qint64 s = (qMax<qint64>(0, a.restanteMs) + 999) / 1000;
    if (s < 60)
        return bytes +
               (s == 1 ? QStringLiteral(", queda 1 s") : QStringLiteral(", quedan %1 s").arg(s));
    // From 60 s on, minutes and seconds are shown: 125000 ms gives 125 s, shown as "quedan 2 min 5
    // s".
    return bytes + QStringLiteral(", quedan %1 min %2 s").arg(s / 60).arg(s % 60);
}

} // namespace recording
