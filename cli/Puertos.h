#pragma once

#include <QList>
#include <QString>

/// The serial ports of the working folder's machine, as the recorder names them, and whether
/// each can be opened now.
namespace cli
{

struct PuertoEncontrado {
    enum Estado { Libre, Ocupado, SinPermiso, NoSirve };
    int numero = 0;
    QString dispositivo; ///< the device itself (a link in puertos/ followed to its end)
    Estado estado = Libre;
    QString detalle; ///< who holds a busy port, why one cannot be used
};

/// Every COM number that names a serial device here, in increasing order: with a folder
/// `puertos`, its links; otherwise the devices the system reports. Each is opened and closed
/// again to tell whether it can be used.
QList<PuertoEncontrado> examinarPuertos(const QString &carpetaTrabajo);

/// The state as the listing writes it: "libre", "ocupado", "sin-permiso", "no-sirve".
QString textoEstado(PuertoEncontrado::Estado estado);

} // namespace cli
