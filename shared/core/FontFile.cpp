#include "shared/core/FontFile.h"

#include "shared/core/Archivos.h"

#include <QFile>
#include <QFileInfo>

namespace shared
{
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
    const auto bytes = leerArchivo(path, qint64(MaxRecords) * RecordSize);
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

const Glyph *findGlyph(const FontFile &font, const QString &character)
{
    const int n = findCharacter(font, character).found();
    return n != 0 ? &font.records[n - 1]->columns : nullptr;
}

int BuscarCaracter(const QString &archivo, const QString &caracter)
{
    return findCharacter(readFontFile(archivo), caracter).found();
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
    auto bytes = leerArchivo(path);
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

    return guardarArchivo(info.canonicalFilePath(), *bytes) ? WriteResult::Written
                                                            : WriteResult::Unwritable;
}

} // namespace shared
