/*
 * Reads font files whole into a list of records, looks a character up among them, and writes one
 * record back. The shared reading and writing failures are mapped onto the FileAccess, FontCheck
 * and WriteResult outcomes. readFontFile feeds findCharacter, which findGlyph, BuscarCaracter and
 * ContarRegistros build on. writeRecord reads the file whole again, patches one record in the
 * bytes, and replaces the file through guardarArchivo.
 */
#include "shared/core/FontFile.h"

#include "shared/core/Archivos.h"

#include <QFileInfo>

namespace shared
{
namespace
{

// Collapses a reading failure to three outcomes: Ninguno is Readable, NoExiste is Missing, and
// every other value, including those the switch does not name, falls through to Unreadable.
FileAccess acceso(FalloLectura fallo)
{
    switch (fallo) {
    case FalloLectura::Ninguno:
        return FileAccess::Readable;
    case FalloLectura::NoExiste:
        return FileAccess::Missing;
    case FalloLectura::EsCarpeta:
    case FalloLectura::NoEsArchivo:
    case FalloLectura::Grande:
    case FalloLectura::Ilegible:
        break;
    }
    return FileAccess::Unreadable;
}

} // namespace

FileAccess probeFile(const QString &path)
{
    return acceso(probarLectura(path));
}

FileAccess FontFile::access() const
{
    return acceso(fallo);
}

FontFile readFontFile(const QString &path)
{
    FontFile font;
    // At most MaxFontBytes are read, so records past MaxRecords never reach the list; on failure
    // font.fallo keeps the reason and records stays empty.
    const auto bytes = leerArchivo(path, MaxFontBytes, &font.fallo);
    if (!bytes)
        return font;
    // Integer division drops a trailing partial record, so only whole RecordSize slices are
    // decoded.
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
    // The scan starts at record 1. The first malformed record's number is kept, but the scan goes
    // on so a later match is still recorded; found() then turns that match into 0.
    for (qsizetype i = 0; i < font.records.size(); ++i) {
        const auto &record = font.records[i];
        if (!record) {
            if (lookup.malformed == 0)
                lookup.malformed = int(i + 1);
            continue;
        }
        if (!character.isEmpty() && record->character == character) {
            // Record numbers are 1-based, one more than the list index.
            lookup.record = int(i + 1);
            return lookup;
        }
    }
    return lookup;
}

const Glyph *findGlyph(const FontFile &font, const QString &character)
{
    const int n = findCharacter(font, character).found();
    // found() is nonzero only for a record that decoded, so the optional at n - 1 holds a value.
    return n != 0 ? &font.records[n - 1]->columns : nullptr;
}

int BuscarCaracter(const QString &archivo, const QString &caracter)
{
    return findCharacter(readFontFile(archivo), caracter).found();
}

int ContarRegistros(const QString &archivo)
{
    // The next free number: 3 whole records give 4, and an unreadable file gives 1.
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
    // Only the two bytes of the length field are read; a file shorter than two bytes skips the
    // check and counts as Valid.
    const auto head = leerArchivo(path, 2);
    if (!head)
        return FontCheck::Unreadable;
    if (head->size() == 2 && recordLength(*head) > 2)
        return FontCheck::Malformed;
    return FontCheck::Valid;
}

WriteResult writeRecord(const QString &path, int number, const FontRecord &record, QString *error)
{
    const auto falla = [error](WriteResult result, const QString &motivo) {
        if (error)
            *error = motivo;
        return result;
    };
    const auto encoded = encodeRecord(record);
    if (!encoded)
        return WriteResult::Unencodable;
    const QFileInfo info(path);
    // A missing file is refused before anything else, because writeRecord only rewrites existing
    // files.
    if (!info.exists())
        return falla(WriteResult::Unwritable, motivoLectura(FalloLectura::NoExiste));
    switch (const Escritura permiso = permisoEscritura(path)) {
    case Escritura::Permitida:
        break;
    case Escritura::SinCarpeta:
    case Escritura::NoEsArchivo:
        return falla(WriteResult::Unwritable, motivoEscritura(permiso));
    case Escritura::CarpetaSoloLectura:
    case Escritura::SoloLectura:
        return falla(WriteResult::ReadOnly, motivoEscritura(permiso));
    }
    // The whole file is written back, so it is read whole: a font is at most MaxRecords
    // records and a partial one; anything longer is no font file.
    FalloLectura fallo = FalloLectura::Ninguno;
    // The limit allows one partial record past MaxRecords whole ones, so a file that readFontFile
    // cuts short is still accepted here.
    auto bytes = leerArchivoEntero(path, MaxFontBytes + RecordSize - 1, &fallo);
    if (!bytes)
        return falla(WriteResult::Unwritable,
                     fallo == FalloLectura::Grande
                         ? QStringLiteral("es más largo que un archivo de tipografías")
                         : motivoLectura(fallo));
    const qsizetype whole = bytes->size() / RecordSize;
    // Number may replace any whole record or append right after the last one. With 5 whole
    // records, 1 to 6 are accepted, while 0 and 7 give Full. Full sets no error text.
    if (number < 1 || number > MaxRecords || number > whole + 1)
        return WriteResult::Full;
    if (number == whole + 1) {
        // Appending drops any trailing partial record first, so the new record starts on a record
        // boundary.
        bytes->truncate(whole * RecordSize);
        bytes->append(*encoded);
    } else {
        bytes->replace((number - 1) * RecordSize, RecordSize, *encoded);
    }

    QString motivo;
    // The canonical path, with links resolved, is the path handed to guardarArchivo; its reason is
    // passed on with Failed.
    if (!guardarArchivo(info.canonicalFilePath(), *bytes, &motivo))
        return falla(WriteResult::Failed, motivo);
    return WriteResult::Written;
}

} // namespace shared
