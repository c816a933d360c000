#include "shared/core/Marca.h"

#include "shared/core/Windows1252.h"

#include <QDir>
#include <QFile>

namespace shared
{

Marca leerArchivoMarca(const QString &carpetaTrabajo)
{
    QFile file(QDir::cleanPath(QDir(carpetaTrabajo).filePath(QString::fromLatin1(MarcaTexto))));
    if (!file.open(QIODevice::ReadOnly | QIODevice::ExistingOnly))
        return {};
    // Only the first two lines are of interest; a huge file is not read whole.
    const QByteArray head = file.read(4096);
    QList<QByteArray> lines = head.split('\n');
    auto line = [&lines](int i) {
        if (i >= lines.size())
            return QString();
        QByteArray l = lines[i];
        if (l.endsWith('\r'))
            l.chop(1);
        return fromWindows1252(l);
    };
    return {line(0), line(1).trimmed()};
}

QString LeerMarca(const QString &carpetaTrabajo)
{
    return leerArchivoMarca(carpetaTrabajo).texto;
}

} // namespace shared
