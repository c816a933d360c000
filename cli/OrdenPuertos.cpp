// puertos: the serial ports and whether each can be used.

#include "cli/Entorno.h"
#include "cli/LineaDeOrden.h"
#include "cli/Ordenes.h"
#include "cli/Pantalla.h"
#include "cli/Puertos.h"
#include "cli/Tanda.h"

namespace cli
{

// Lists the serial ports that examinarPuertos finds under the data folder, one tab-separated line
// per port: COM name, device, state text and any detail. With --solo-numeros only the COM number
// is printed, and with --libres only free ports are listed; positional arguments are refused.
// Ports lacking permission are collected even when --libres hides them, so that when nothing is
// listed the error can point to the dialout group. The command returns Bien when at least one line
// was printed and Mal otherwise.
int ordenPuertos(const QStringList &argumentos)
{
    LineaDeOrden linea(QStringLiteral("puertos"),
                       {QCommandLineOption(QStringLiteral("libres")),
                        QCommandLineOption(QStringLiteral("solo-numeros"))});
    if (const auto fin = linea.leer(argumentos))
        return *fin;
    if (!linea.posicionales(0, QString()))
        return Invalido;
    const bool libres = linea.tiene(QStringLiteral("libres"));
    const bool numeros = linea.tiene(QStringLiteral("solo-numeros"));
    int listados = 0;
    QStringList sinPermiso;
    for (const PuertoEncontrado &p : examinarPuertos(linea.carpeta().ruta())) {
        if (p.estado == PuertoEncontrado::SinPermiso)
            sinPermiso << p.dispositivo;
        if (libres && p.estado != PuertoEncontrado::Libre)
            continue;
        ++listados;
        QStringList campos{QStringLiteral("COM%1").arg(p.numero), p.dispositivo,
                           textoEstado(p.estado)};
        if (!p.detalle.isEmpty())
            campos << p.detalle;
        escribir(entorno().salida,
                 (numeros ? QString::number(p.numero) : campos.join(QLatin1Char('\t'))) +
                     QLatin1Char('\n'));
    }
    if (listados > 0)
        return Bien;
    error(libres ? QStringLiteral("No hay puertos COM libres en el sistema.")
                 : QStringLiteral("No se encontraron puertos COM en el sistema."));
    // A port left out for lack of permission is the usual reason on a new installation.
    if (!sinPermiso.isEmpty())
        error(QStringLiteral("No tiene permiso para usar ") +
              sinPermiso.join(QStringLiteral(", ")) +
              QStringLiteral(": agregue su usuario al grupo dialout y vuelva a iniciar la "
                             "sesión."));
    return Mal;
}

} // namespace cli
