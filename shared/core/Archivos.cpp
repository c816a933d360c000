#include "shared/core/Archivos.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace shared
{

bool esNombreSimple(const QString &nombre)
{
    return !nombre.isEmpty() && nombre != QLatin1String(".") && nombre != QLatin1String("..") &&
           !nombre.contains(QLatin1Char('/')) && !nombre.contains(QLatin1Char('\\')) &&
           !nombre.contains(QChar(0));
}

std::optional<QByteArray> leerArchivo(const QString &ruta, qint64 limite)
{
    QFile file(ruta);
    if (QFileInfo(ruta).isDir() || !file.open(QIODevice::ReadOnly | QIODevice::ExistingOnly))
        return std::nullopt;
    QByteArray bytes = limite < 0 ? file.readAll() : file.read(limite);
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

bool guardarArchivo(const QString &ruta, const std::function<bool(QIODevice &)> &escribir,
                    QString *error)
{
    QSaveFile file(ruta);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok && !escribir(file)) {
        ok = false;
        file.cancelWriting();
    }
    if (ok && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

bool guardarArchivo(const QString &ruta, const QByteArray &contenido, QString *error)
{
    return guardarArchivo(
        ruta, [&contenido](QIODevice &d) { return d.write(contenido) == contenido.size(); },
        error);
}

} // namespace shared
