/*
 * Lists the serial ports that the recorder's candidate list gives for the working folder and tests
 * each one by opening it through a single reused control. Ports that open are closed again at once
 * and listed as free. A busy, forbidden or non-serial port is listed with a state and a detail. A
 * port that fails with Ninguno or NoExiste is left out. textoEstado turns each state into the word
 * the listing prints.
 */
#include "cli/Puertos.h"

#include "recording/core/Puertos.h"
#include "recording/core/mdlPuertoSerie.h"

#include <QFileInfo>

namespace cli
{

QList<PuertoEncontrado> examinarPuertos(const QString &carpetaTrabajo)
{
    QList<PuertoEncontrado> lista;
    // One control serves every candidate: only CommPort changes before each open attempt, so the
    // order of the loop is the order of the result.
    recording::MSComm control(carpetaTrabajo);
    for (int n : recording::mdlPuertoSerie::candidatos(carpetaTrabajo)) {
        PuertoEncontrado p;
        p.numero = n;
        control.CommPort = n;
        const bool abierto = control.setPortOpen(true);
        const QString ruta = control.ruta();
        // canonicalFilePath is empty when the path cannot be resolved, so the unresolved path is
        // reported instead.
        const QString real = QFileInfo(ruta).canonicalFilePath();
        p.dispositivo = real.isEmpty() ? ruta : real;
        // The port is closed right after the test so that the listing leaves nothing held; its
        // state stays at the default Libre.
        if (abierto) {
            control.setPortOpen(false);
            lista << p;
            continue;
        }
        switch (control.fallo()) {
        case recording::MSComm::Fallo::Ninguno:
        case recording::MSComm::Fallo::NoExiste:
            continue; // gone since it was listed
        case recording::MSComm::Fallo::Ocupado:
            p.estado = PuertoEncontrado::Ocupado;
            // The other holders' names are joined with commas; when none are found, a generic
            // phrase stands in.
            p.detalle = recording::otrosProcesos(ruta).join(QStringLiteral(", "));
            if (p.detalle.isEmpty())
                p.detalle = QStringLiteral("en uso por otro programa");
            break;
        case recording::MSComm::Fallo::SinPermiso:
            p.estado = PuertoEncontrado::SinPermiso;
            p.detalle = QStringLiteral("agregue su usuario al grupo dialout y vuelva a iniciar "
                                       "la sesión");
            break;
        case recording::MSComm::Fallo::NoEsSerie:
            p.estado = PuertoEncontrado::NoSirve;
            p.detalle = control.errorString();
            break;
        }
        lista << p;
    }
    return lista;
}

QString textoEstado(PuertoEncontrado::Estado estado)
{
    switch (estado) {
    case PuertoEncontrado::Libre:
        return QStringLiteral("libre");
    case PuertoEncontrado::Ocupado:
        return QStringLiteral("ocupado");
    case PuertoEncontrado::SinPermiso:
        return QStringLiteral("sin-permiso");
    case PuertoEncontrado::NoSirve:
        return QStringLiteral("no-sirve");
    }
    // Reached only for a value outside the enum, which gives an empty word.
    return {};
}

} // namespace cli
