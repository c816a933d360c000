#include "shared/core/FontFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace shared
{
namespace
{

// Reads at most `limit` bytes (all of them when limit is negative).
std::optional<QByteArray> readAll(const QString &path, qint64 limit)
{
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly | QIODevice::ExistingOnly))
        return std::nullopt;
    QByteArray bytes = limit < 0 ? file.readAll() : file.read(limit);
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace

FileAccess probeFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return FileAccess::Missing;
    QFile file(path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly | QIODevice::ExistingOnly))
        return info.exists() ? FileAccess::Unreadable : FileAccess::Missing;
    return FileAccess::Readable;
}

FontFile readFontFile(const QString &path)
{
    FontFile font;
    const auto bytes = readAll(path, qint64(MaxRecords) * RecordSize);
    if (!bytes) {
        const FileAccess access = probeFile(path);
        font.access = access == FileAccess::Missing ? access : FileAccess::Unreadable;
        return font;
    }
    font.access = FileAccess::Readable;
    const qsizetype whole = bytes->size() / RecordSize;
    font.records.reserve(whole);
    for (qsizetype n = 0; n < whole; ++n)
        font.records.append(
            decodeRecord(QByteArrayView(*bytes).sliced(n * RecordSize, RecordSize)));
    return font;
}

Lookup findCharacter(const FontFile &font, const QString &character)
{
    Lookup lookup;
    for (qsizetype i = 0; i < font.records.size(); ++i) {
        const auto &record = font.records[i];
        if (!record) {
            if (lookup.malformed == 0)
                lookup.malformed = int(i + 1);
            continue;
        }
        if (!character.isEmpty() && record->character == character) {
            lookup.record = int(i + 1);
            return lookup;
        }
    }
    return lookup;
}

int BuscarCaracter(const QString &archivo, const QString &caracter)
{
    const Lookup lookup = findCharacter(readFontFile(archivo), caracter);
    return lookup.malformed != 0 ? 0 : lookup.record;
}

int ContarRegistros(const QString &archivo)
{
    return int(readFontFile(archivo).records.size()) + 1;
}

FontCheck checkFontFile(const QString &path)
{
    switch (probeFile(path)) {
    case FileAccess::Missing:
        return FontCheck::Missing;
    case FileAccess::Unreadable:
        return FontCheck::Unreadable;
    case FileAccess::Readable:
        break;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::ExistingOnly))
        return FontCheck::Unreadable;
    const QByteArray head = file.read(2);
    if (head.size() == 2 && recordLength(head) > 2)
        return FontCheck::Malformed;
    return FontCheck::Valid;
}

WriteResult writeRecord(const QString &path, int number, const FontRecord &record)
{
    const auto encoded = encodeRecord(record);
    if (!encoded)
        return WriteResult::Unencodable;
    const QFileInfo info(path);
    if (!info.isFile() || !(info.permissions() & QFileDevice::WriteOwner))
        return WriteResult::Unwritable;
    auto bytes = readAll(path, -1);
    if (!bytes)
        return WriteResult::Unwritable;
    const qsizetype whole = bytes->size() / RecordSize;
    if (number < 1 || number > MaxRecords || number > whole + 1)
        return WriteResult::Full;
    if (number == whole + 1) {
        bytes->truncate(whole * RecordSize);
        bytes->append(*encoded);
    } else {
        bytes->replace((number - 1) * RecordSize, RecordSize, *encoded);
    }

    QSaveFile file(info.canonicalFilePath());
    if (!file.open(QIODevice::WriteOnly))
        return WriteResult::Unwritable;
    if (file.write(*bytes) != bytes->size() || !file.commit())
        return WriteResult::Unwritable;
    return WriteResult::Written;
}

} // namespace shared
