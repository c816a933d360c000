/*
 * Reads and writes whole files byte for byte, and turns spaced hex text into bytes for fixtures.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

/// Small helpers for byte-exact fixtures.
inline QByteArray fromHex(const char *hex)
{
    // Spaces are dropped first, so "0a 1b" gives the two bytes 0x0A 0x1B.
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}
