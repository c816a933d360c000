/*
 * Maps COM numbers 1 to 255 to device paths and back. It uses either a puertos folder of links in
 * the working folder or fixed ranges of system device names, and it refuses any device the kernel
 * lists as a console. otrosProcesos scans /proc for other processes holding a device open,
 * skipping this process and the virtual sign.
 */
#include "recording/core/Puertos.h"

#include "shared/core/EnlaceVirtual.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace recording
{

QStringList dispositivosConsola()
{
    QStringList devices;
    // The file lists the active console names separated by spaces; when it is missing or
    // unreadable the list is empty, so no device counts as a console.
    QFile active(QStringLiteral("/sys/class/tty/console/active"));
    if (!active.open(QIODevice::ReadOnly))
        return devices;
    const QString names = QString::fromLocal8Bit(active.readAll()).simplified();
    for (const QString &name : names.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        devices << QStringLiteral("/dev/") + name;
    return devices;
}

namespace
{

bool esConsola(const QString &device)
{
    // The given path and each console path are both resolved through links, so a puertos link that
    // points at the console is caught too; a path that cannot be resolved is compared only by its
    // literal name.
    const QString real = QFileInfo(device).canonicalFilePath();
    for (const QString &console : dispositivosConsola()) {
        const QString consoleReal = QFileInfo(console).canonicalFilePath();
        if (device == console || (!real.isEmpty() && real == consoleReal))
            return true;
    }
    return false;
}

struct Family {
    int first;
    const char *prefix;
};
// Each family covers 32 numbers from its first one: COM33 is /dev/ttyUSB0 and COM40 is
// /dev/ttyUSB7, while numbers above 96 fall in no family.
constexpr Family families[] = {{1, "/dev/ttyS"}, {33, "/dev/ttyUSB"}, {65, "/dev/ttyACM"}};
constexpr int FamilySize = 32;

QString dispositivoSistema(int n)
{
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(n);
#else
    for (const Family &family : families) {
        if (n >= family.first && n < family.first + FamilySize)
            return QString::fromLatin1(family.prefix) + QString::number(n - family.first);
    }
    return {};
#endif
}

} // namespace

int numeroDeDispositivo(const QString &dispositivo)
{
#ifdef Q_OS_WIN
    static const QRegularExpression com(QStringLiteral("^COM([0-9]{1,3})$"));
    const auto m = com.match(dispositivo);
    const int n = m.hasMatch() ? m.captured(1).toInt() : 0;
    // The pattern allows up to three digits, so COM999 matches but fails the MaxPort range check
    // and gives 0.
    return n >= MinPort && n <= MaxPort ? n : 0;
#else
    for (const Family &family : families) {
        const QString prefix = QString::fromLatin1(family.prefix);
        if (!dispositivo.startsWith(prefix))
            continue;
        const QStringView resto = QStringView(dispositivo).mid(prefix.size());
        bool ok = false;
        // The k < FamilySize bound keeps a name from spilling into the next family: ttyS40 would
        // otherwise give 41, which is ttyUSB8's number.
        const int k = resto.toInt(&ok);
        // Only the plain decimal form: ttyS01 is not ttyS1.
        if (ok && k >= 0 && k < FamilySize && resto == QString::number(k))
            return family.first + k;
    }
    return 0;
#endif
}

QStringList otrosProcesos(const QString &dispositivo)
{
    QStringList procesos;
#ifdef Q_OS_LINUX
    const QString real = QFileInfo(dispositivo).canonicalFilePath();
    // A device path that cannot be resolved, such as one that does not exist, reports no
    // processes.
    if (real.isEmpty())
        return procesos;
    const qint64 propio = QCoreApplication::applicationPid();
    const QStringList pids =
        QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QString &pidTexto : pids) {
        bool esNumero = false;
        const qint64 pid = pidTexto.toLongLong(&esNumero);
        // Only numeric /proc entries are processes; this process is skipped so that its own open
        // port is not reported.
        if (!esNumero || pid == propio)
            continue;
        const QString base = QStringLiteral("/proc/") + pidTexto;
        QDirIterator fds(base + QStringLiteral("/fd"), QDir::System | QDir::NoDotAndDotDot);
        bool abierto = false;
        // The scan of a process's descriptors stops at the first one whose link target equals the
        // device's canonical path.
        while (!abierto && fds.hasNext())
            abierto = QFileInfo(fds.next()).symLinkTarget() == real;
        if (!abierto)
            continue;
        QFile comm(base + QStringLiteral("/comm"));
        // A process whose name cannot be read is still listed, named '?'.
        const QString nombre = comm.open(QIODevice::ReadOnly)
                                   ? QString::fromLocal8Bit(comm.readAll()).trimmed()
                                   : QStringLiteral("?");
        // A virtual sign holds the far end of its own line open, whatever link names it.
        if (nombre == QLatin1String(shared::NombreCartelVirtual))
            continue;
        procesos << QStringLiteral("%1 (pid %2)").arg(nombre).arg(pid);
    }
#else
    Q_UNUSED(dispositivo);
#endif
    return procesos;
}

QString dispositivoPuerto(int n, const QString &carpetaTrabajo)
{
    // Numbers outside MinPort to MaxPort name no device in either scheme.
    if (n < MinPort || n > MaxPort)
        return {};
    const QDir puertos(QDir(carpetaTrabajo).filePath(QStringLiteral("puertos")));
    QString device;
    // When the puertos folder exists it alone decides: a missing entry, a directory or an
    // abandoned virtual-sign link gives empty, with no fallback to system names.
    if (puertos.exists()) {
        const QString link = puertos.filePath(QStringLiteral("COM%1").arg(n));
        const QFileInfo info(link);
        if (!info.exists() || info.isDir() || shared::enlaceAbandonado(link))
            return {};
        device = link;
    } else {
        device = dispositivoSistema(n);
        if (device.isEmpty())
            return {};
    }
    // The console check runs last, so it covers both links and system names.
    return esConsola(device) ? QString() : device;
}

} // namespace recording
