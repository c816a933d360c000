#pragma once

#include <QList>
#include <QString>
#include <QStringList>

/// How the COM numbers of the port list name devices on this machine.
namespace recording
{

inline constexpr int MinPort = 1;
inline constexpr int MaxPort = 255;

/// The device behind COM number `n`, or empty when the number names none here.
///  - When the working folder holds a folder `puertos`, the numbers are exactly its entries
///    `puertos/COM<n>` (links to a USB adapter, the virtual sign's pseudo-terminal...). A
///    virtual sign's link whose sign is gone (shared::enlaceAbandonado) names none: its
///    pseudo-terminal may be another sign's by now.
///  - Otherwise, on Linux, COM1-COM32 are /dev/ttyS0-31, COM33-COM64 /dev/ttyUSB0-31 and
///    COM65-COM96 /dev/ttyACM0-31; on Windows COM<n> is itself.
/// A device that is the system console is never named: opening it would reset the
/// console's line settings.
QString dispositivoPuerto(int n, const QString &carpetaTrabajo);

/// Devices that are the system console, as the kernel lists them (for example /dev/ttyS0).
QStringList dispositivosConsola();

/// The COM number that names `dispositivo` when there is no `puertos` folder (the inverse of
/// the machine's own names above), or 0 when it names none.
int numeroDeDispositivo(const QString &dispositivo);

/// The other processes that have `dispositivo` open, as "nombre (pid N)", from /proc: a modem
/// manager probing a new serial adapter, another program, a second copy of this one. A virtual
/// sign is not counted, whether it marks the link as its own (puertos/.COM<n>.cartel-virtual) or
/// another link names its line: it is the sign itself. Processes of other users whose files
/// cannot be seen are not listed.
QStringList otrosProcesos(const QString &dispositivo);

} // namespace recording
