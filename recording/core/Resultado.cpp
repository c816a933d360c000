#include "recording/core/Resultado.h"

namespace recording
{

namespace
{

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
    return procesos.isEmpty() ? QString()
                              : QStringLiteral(" (") + procesos.join(QStringLiteral(", ")) +
                                    QLatin1Char(')');
}

QString causa(const Resultado &r)
{
    switch (r.causa) {
    case Causa::Ninguna:
        return QStringLiteral("sin causa conocida");
    case Causa::SinRespuesta:
        return QStringLiteral("el cartel no respondió ") + enEtapa(r.etapa) +
               (r.procesos.isEmpty()
                    ? QString()
                    : QStringLiteral("; tienen abierto el puerto: ") +
                          r.procesos.join(QStringLiteral(", ")));
    case Causa::RespuestaInesperada:
        return QStringLiteral("el cartel respondió %1 ").arg(r.codigo) + enEtapa(r.etapa) +
               QStringLiteral(", que no es la respuesta esperada");
    case Causa::ModeloIncorrecto:
        return QStringLiteral(
                   "el equipo conectado no es un cartel compatible (respondió %1)")
            .arg(r.codigo);
    case Causa::InicioRechazado:
        return QStringLiteral("el cartel rechazó la grabación (respondió %1)").arg(r.codigo);
    case Causa::LineaPerdida:
        return QStringLiteral("se perdió la conexión con el cartel");
    case Causa::PuertoOcupado:
        return QStringLiteral("el puerto COM %1 está en uso por otro programa").arg(r.puerto) +
               porOtros(r.procesos);
    case Causa::SinPermiso:
        return QStringLiteral("no tiene permiso para usar el puerto COM %1; agregue su usuario "
                              "al grupo dialout y vuelva a iniciar la sesión")
            .arg(r.puerto);
    case Causa::PuertoInexistente:
        return QStringLiteral("el puerto COM %1 no existe en este equipo").arg(r.puerto);
    case Causa::PuertoNoSirve:
        return QStringLiteral("no se pudo abrir el puerto COM %1").arg(r.puerto) +
               (r.detalle.isEmpty() ? QString() : QStringLiteral(": ") + r.detalle);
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
        if (r.erroresComparacion > 0)
            errores << (r.erroresComparacion == 1
                            ? QStringLiteral("1 error de comparación")
                            : QStringLiteral("%1 errores de comparación").arg(r.erroresComparacion));
        if (r.sinRespuesta > 0)
            errores << (r.sinRespuesta == 1
                            ? QStringLiteral("1 byte sin respuesta")
                            : QStringLiteral("%1 bytes sin respuesta").arg(r.sinRespuesta));
        return QStringLiteral("Grabado con ") +
               errores.join(QStringLiteral(" y ")) + QLatin1Char('.');
    }
    case Desenlace::Detenida:
        return QStringLiteral("Detenida: ") + causa(r) +
               QLatin1Char('.');
    case Desenlace::Cancelada:
        return QStringLiteral(
            "Cancelada: el cartel puede haber quedado con un mensaje incompleto.");
    }
    return {};
}

} // namespace recording
