#include "cli/Puertos.h"

#include "recording/core/Puertos.h"
#include "recording/core/mdlPuertoSerie.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <algorithm>

namespace cli
{

namespace
{

// The COM numbers worth trying, as the recorder's own search picks them: with a `puertos`
// folder every number, otherwise those of the serial devices the system reports.
QList<int> candidatos(const QString &carpetaTrabajo)
{
    QList<int> numeros;
    if (QFileInfo(QDir(carpetaTrabajo).filePath(QStringLiteral("puertos"))).isDir()) {
        for (int n = recording::MinPort; n <= recording::MaxPort; ++n)
            numeros << n;
    } else {
        for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
            if (const int n = recording::numeroDeDispositivo(info.systemLocation()); n != 0)
                numeros << n;
        }
        std::sort(numeros.begin(), numeros.end());
        numeros.erase(std::unique(numeros.begin(), numeros.end()), numeros.end());
    }
    // A number that names no device here (the system console among them) is not a port.
    numeros.removeIf([&carpetaTrabajo](int n) {
        return recording::dispositivoPuerto(n, carpetaTrabajo).isEmpty();
    });
    return numeros;
}

} // namespace

QList<PuertoEncontrado> examinarPuertos(const QString &carpetaTrabajo)
{
    QList<PuertoEncontrado> lista;
    recording::MSComm control(carpetaTrabajo);
    for (int n : candidatos(carpetaTrabajo)) {
        PuertoEncontrado p;
        p.numero = n;
        control.CommPort = n;
        const bool abierto = control.setPortOpen(true);
        const QString ruta = control.ruta();
        const QString real = QFileInfo(ruta).canonicalFilePath();
        p.dispositivo = real.isEmpty() ? ruta : real;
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
    return {};
}

} // namespace cli
