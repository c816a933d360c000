#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class QIODevice;

/// Reading and writing whole files, the same way for every file the programs keep.
namespace shared
{

/// Whether `nombre` names a file inside a folder and nothing else: not empty, no path
/// separator, not "." or "..", no NUL.
bool esNombreSimple(const QString &nombre);

/// The bytes of the file at `ruta`, at most `limite` of them when it is not negative. Empty
/// optional when it is missing, a folder or cannot be read. Never creates the file.
std::optional<QByteArray> leerArchivo(const QString &ruta, qint64 limite = -1);

/// Replaces the file at `ruta` in one step: `escribir` writes the new content into a temporary
/// file, which takes the file's place only when everything went well; otherwise the old file
/// stays as it was. `error`, when given, says why it failed.
bool guardarArchivo(const QString &ruta, const std::function<bool(QIODevice &)> &escribir,
                    QString *error = nullptr);
bool guardarArchivo(const QString &ruta, const QByteArray &contenido, QString *error = nullptr);

} // namespace shared
