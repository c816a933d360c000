/*
 * Keeps the addresses the server listens on in servidor/escucha.json of the working folder:
 * direccionesEscucha reads them, guardarEscucha writes them and quitarEscucha deletes the file.
 * Reading falls back to direccionPorOmision when nothing usable is read. Writing first makes
 * servidor/ private, then saves an indented JSON object whose "direcciones" array holds the list.
 */
#include "servidor/core/Escucha.h"

#include "servidor/core/Dispositivos.h"
#include "shared/core/Archivos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace servidor
{

namespace
{

QString rutaEscucha(const QString &carpetaTrabajo)
{
    return QDir(carpetaTrabajo).filePath(QStringLiteral("servidor/escucha.json"));
}

} // namespace

QString direccionPorOmision()
{
    return QStringLiteral("http://127.0.0.1:8046");
}

QStringList direccionesEscucha(const QString &carpetaTrabajo)
{
    QStringList direcciones;
    if (const std::optional<QByteArray> bytes =
            shared::leerArchivoEntero(rutaEscucha(carpetaTrabajo), 64 * 1024)) {
        // Damaged JSON gives an empty object here, so the list comes out empty and the default is
        // used.
        const QJsonArray lista =
            QJsonDocument::fromJson(*bytes).object().value(QStringLiteral("direcciones")).toArray();
        for (const QJsonValue &v : lista) {
            // Non-string entries turn into an empty string, so they are skipped together with
            // empty ones.
            if (!v.toString().isEmpty())
                direcciones << v.toString();
        }
    }
    if (direcciones.isEmpty())
        direcciones << direccionPorOmision();
    return direcciones;
}

bool guardarEscucha(const QString &carpetaTrabajo, const QStringList &direcciones, QString *error)
{
    const QString ruta = rutaEscucha(carpetaTrabajo);
    // Nothing is written unless servidor/ exists and is private first.
    if (!crearCarpetaPrivada(QFileInfo(ruta).absolutePath())) {
        if (error)
            *error = QStringLiteral("No se pudo crear la carpeta %1.")
                         .arg(QDir::toNativeSeparators(QFileInfo(ruta).absolutePath()));
        return false;
    }
    QString motivo;
    const QByteArray contenido =
        QJsonDocument(
            QJsonObject{{QStringLiteral("direcciones"), QJsonArray::fromStringList(direcciones)}})
            .toJson(QJsonDocument::Indented);
    if (shared::guardarArchivo(ruta, contenido, &motivo))
        return true;
    if (error)
        *error = QStringLiteral("No se pudo guardar servidor/escucha.json%1")
                     .arg(shared::conMotivo(motivo));
    return false;
}

void quitarEscucha(const QString &carpetaTrabajo)
{
    QFile::remove(rutaEscucha(carpetaTrabajo));
}

} // namespace servidor
