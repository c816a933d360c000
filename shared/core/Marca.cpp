#include "shared/core/Marca.h"

#include "shared/core/Archivos.h"
#include "shared/core/Windows1252.h"

#include <QDir>

namespace shared
{

Marca leerArchivoMarca(const QString &carpetaTrabajo)
{
    // Only the first two lines are of interest; a huge file is not read whole, and anything but
    // a regular file (a named pipe would never end) is not read at all.
    const auto head = leerArchivo(
        QDir::cleanPath(QDir(carpetaTrabajo).filePath(QString::fromLatin1(MarcaTexto))), 4096);
    if (!head)
        return {};
    QList<QByteArray> lines = head->split('\n');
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
