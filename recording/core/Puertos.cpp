#include "recording/core/Puertos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace recording
{

QStringList dispositivosConsola()
{
    QStringList devices;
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
    const QString real = QFileInfo(device).canonicalFilePath();
    for (const QString &console : dispositivosConsola()) {
        const QString consoleReal = QFileInfo(console).canonicalFilePath();
        if (device == console || (!real.isEmpty() && real == consoleReal))
            return true;
    }
    return false;
}

QString dispositivoSistema(int n)
{
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(n);
#else
    struct Family {
        int first;
        const char *prefix;
    };
    static constexpr Family families[] = {
        {1, "/dev/ttyS"}, {33, "/dev/ttyUSB"}, {65, "/dev/ttyACM"}};
    for (const Family &family : families) {
        if (n >= family.first && n < family.first + 32)
            return QString::fromLatin1(family.prefix) + QString::number(n - family.first);
    }
    return {};
#endif
}

} // namespace

QString dispositivoPuerto(int n, const QString &carpetaTrabajo)
{
    if (n < MinPort || n > MaxPort)
        return {};
    const QDir puertos(QDir(carpetaTrabajo).filePath(QStringLiteral("puertos")));
    QString device;
    if (puertos.exists()) {
        const QString link = puertos.filePath(QStringLiteral("COM%1").arg(n));
        const QFileInfo info(link);
        if (!info.exists() || info.isDir())
            return {};
        device = link;
    } else {
        device = dispositivoSistema(n);
        if (device.isEmpty())
            return {};
    }
    return esConsola(device) ? QString() : device;
}

} // namespace recording
