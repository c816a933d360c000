#pragma once

#include "sign/core/Lenguaje.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace cartel
{

class Protocolo;

enum class Formato { Texto, Json };

/// One paragraph of a recording, as the sign reads it. Each element is a data byte: a
/// column or an effect. The message separator (paragraph end, then MessageSeparator) is the
/// one element MessageSeparator.
struct Parrafo {
    QByteArray elementos;
    bool cerrado = false; ///< a 201 closed it
    bool numero = false;  ///< a turnero number: 208 came right before the closing 201

    QByteArray columnas() const;
};

inline bool esColumna(quint8 byte)
{
    return sign::byte::isColumn(byte);
}

/// "N columnas", and whether it is a turnero number or was never closed.
QString resumenParrafo(const Parrafo &parrafo);
/// The names of a paragraph's effects, in order.
QStringList efectosParrafo(const Parrafo &parrafo);

/// Splits the data of a recording into paragraphs; a run after the last 201 is a last
/// paragraph that was never closed.
QList<Parrafo> decodificar(const QByteArray &datos);

QByteArray memoriaJson(const Protocolo &cartel);
QByteArray memoriaTexto(const Protocolo &cartel);

/// Replaces `archivo` with the memory in one step (a new file renamed over the old one); a
/// failed write (a full disk, a size limit) leaves the old file whole. `error` says why it
/// failed, in Spanish (see shared::guardarArchivo).
bool guardarMemoria(const QString &archivo, Formato formato, const Protocolo &cartel,
                    QString *error);

/// A memory file read back is at most this long (16 MB): what --memoria writes for
/// MaxDatosMemoria data bytes (about 7 MB), with room to spare.
inline constexpr qint64 MaxBytesMemoria = qint64(16) * 1024 * 1024;

/// The data bytes a memory read back holds at most (64 KiB). A sign takes a message of 2046
/// column units, a few KiB of data; a memory of millions of bytes would cost the virtual sign
/// seconds and gigabytes to load and hundreds of megabytes each time it is written again.
inline constexpr qsizetype MaxDatosMemoria = 64 * 1024;

/// Reads back the data bytes and the completeness of a memory written as json. Only a regular
/// file of at most MaxBytesMemoria bytes is read: a folder, a named pipe or a device is refused
/// without being opened, and at most MaxDatosMemoria data bytes. `error` says why it failed, in
/// Spanish ("no existe", "es una carpeta, no un archivo", "no es json: ..."), to follow the
/// file's name after a colon.
bool leerMemoriaJson(const QString &archivo, QByteArray &datos, bool &completa, QString *error);

} // namespace cartel
