#pragma once

#include <QList>
#include <QString>

/// The serial link to the sign.
namespace recording::mdlPuertoSerie
{

/// Whether COM `n` can be opened and closed again: its device exists here (see
/// dispositivoPuerto), is a serial line and is not in use.
bool PortExists(int n, const QString &carpetaTrabajo);

/// The COM numbers 1 to 255 that PortExists accepts, in increasing order.
QList<int> FindPorts(const QString &carpetaTrabajo);

} // namespace recording::mdlPuertoSerie
