#pragma once

#include "fuzz/Comprobar.h"

#include "recording/core/Enlace.h"

#include <QDir>
#include <QFile>

/// What the targets that run cartel servir's parts share: a working folder made from the
/// shipped files, and recordings that end at once.
namespace fuzz
{

/// The file's bytes; empty when it cannot be read.
inline QByteArray leer(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/// Makes the target's folder a working folder from the shipped files in `datos` (a folder as
/// the build makes it): its fonts and messages, and an empty `puertos` folder, so that a
/// recording names no device of this machine and fails at once. Gives its path.
inline QString carpetaDeTrabajo(const QString &datos)
{
    const QString carpeta = fuzz::carpeta().path();
    const QDir dir(carpeta);
    for (const QString &sub : {QStringLiteral("tipografias"), QStringLiteral("mensajes")}) {
        const QDir origen(QDir(datos).filePath(sub));
        dir.mkpath(sub);
        for (const QString &f : origen.entryList(QDir::Files)) {
            if (!QFile::copy(origen.filePath(f), dir.filePath(sub + QLatin1Char('/') + f)))
                fallo("no se pudieron copiar los archivos de muestra", __FILE__, __LINE__);
        }
    }
    dir.mkpath(QStringLiteral("puertos"));
    return carpeta;
}

/// The recorder's pace, as short as it goes: a recording that fails does so at once.
inline recording::Duraciones duracionesBreves()
{
    recording::Duraciones d;
    d.TickMs = 1;
    d.ReplyTimeoutTicks = 2;
    d.SettleTicks = 1;
    return d;
}

} // namespace fuzz
