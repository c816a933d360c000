#include "mdlPuertoSerie.h"

#include "Puertos.h"

#include <QSerialPort>

namespace recording::mdlPuertoSerie
{

bool PortExists(int n, const QString &carpetaTrabajo)
{
    const QString device = dispositivoPuerto(n, carpetaTrabajo);
    if (device.isEmpty())
        return false;
    QSerialPort port;
    port.setPortName(device);
    if (!port.open(QIODevice::ReadWrite))
        return false;
    port.close();
    return true;
}

QList<int> FindPorts(const QString &carpetaTrabajo)
{
    QList<int> found;
    for (int n = MinPort; n <= MaxPort; ++n) {
        if (PortExists(n, carpetaTrabajo))
            found << n;
    }
    return found;
}

} // namespace recording::mdlPuertoSerie
