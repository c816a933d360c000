#include "shared/core/EnlaceVirtual.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

namespace shared
{

QString marcaDelEnlace(const QString &enlace)
{
    const QFileInfo info(enlace);
    return info.dir().filePath(QLatin1Char('.') + info.fileName() +
                               QStringLiteral(".cartel-virtual"));
}

namespace
{

/// The process id the mark beside `enlace` names, or 0 when there is no mark or it names none.
qint64 pidDeLaMarca(const QString &enlace)
{
    QFile marca(marcaDelEnlace(enlace));
    if (!marca.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    const qint64 pid = marca.readLine(32).trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

} // namespace

bool enlaceAbandonado(const QString &enlace)
{
#ifdef Q_OS_UNIX
    const qint64 pid = pidDeLaMarca(enlace);
    if (pid <= 0 || pid_t(pid) != pid)
        return false;
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return true;
    // A process of another user may hide its name; it is taken for the sign.
    QFile nombre(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!nombre.open(QIODevice::ReadOnly))
        return false;
    return nombre.readAll().trimmed() != NombreCartelVirtual;
#else
    Q_UNUSED(enlace);
    return false;
#endif
}

} // namespace shared
