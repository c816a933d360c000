#pragma once

#include "shared/core/Archivos.h"
#include "shared/core/FontRecord.h"

#include <QList>
#include <QString>

#include <optional>

namespace shared
{

/// Record numbers are 16-bit: a font file addresses at most this many records.
inline constexpr int MaxRecords = 32767;

enum class FileAccess { Readable, Missing, Unreadable };

/// Whether a file can be opened for reading. Never creates it. Anything but a regular file (a
/// folder, a named pipe, a device) is Unreadable, and is not opened.
FileAccess probeFile(const QString &path);

/// A font file read whole in one pass (font files hold a few thousand bytes). Record n is
/// records[n - 1]; a malformed record (length field above 2) is an empty optional. A trailing
/// partial record is not part of it, nor is anything past MaxRecords records.
struct FontFile {
    FalloLectura fallo = FalloLectura::NoExiste; ///< why it was not read; Ninguno when it was
    QList<std::optional<FontRecord>> records;

    FileAccess access() const;
};

/// The bytes of a font file that are read: MaxRecords whole records. The rest is not read.
inline constexpr qint64 MaxFontBytes = qint64(MaxRecords) * RecordSize;

/// Reads a font file, at most MaxFontBytes of it; a missing or unreadable file, or anything but
/// a regular file, gives no records. Never creates the file.
FontFile readFontFile(const QString &path);

struct Lookup {
    int record = 0;    ///< number of the first record keyed by the character, 0 when none
    int malformed = 0; ///< number of a malformed record met before the match, 0 when none

    /// The record the character is read from: the one found, provided no malformed record
    /// stands before it; 0 otherwise.
    int found() const { return malformed != 0 ? 0 : record; }
};

/// Searches from record 1 as the sign's programs always have: the first record whose character
/// equals `character` exactly (case-sensitive) wins. The search stops at the match, so a
/// malformed record after it is not seen. A record with an empty character never matches.
Lookup findCharacter(const FontFile &font, const QString &character);

/// The glyph of `character` as the programs read it (see Lookup::found); null when none.
const Glyph *findGlyph(const FontFile &font, const QString &character);

/// Number of the first record keyed by `caracter`; 0 when there is none, when the file cannot
/// be read or when a malformed record stands before it. Never creates the file.
int BuscarCaracter(const QString &archivo, const QString &caracter);

/// The record number at which a new character is appended: the whole records plus one.
int ContarRegistros(const QString &archivo);

enum class FontCheck { Valid, Malformed, Missing, Unreadable };

/// The check made when a font file is chosen from a list: its first record's length field must
/// be at most 2 (read from the first two bytes even when the file is shorter than a record).
/// An empty file is a font with no characters and passes. Never creates the file.
FontCheck checkFontFile(const QString &path);

enum class WriteResult {
    Written,
    Unwritable,  ///< missing, not a regular file, unreadable, or longer than a font can be
    ReadOnly,    ///< the file or its folder lacks its owner's write permission (permisoEscritura)
    Failed,      ///< writing it failed (a full disk, a size limit...): the file is as it was
    Full,        ///< the record number is past MaxRecords or past the end of the file
    Unencodable, ///< the character has no Windows-1252 form
};

/// Writes record `number` of an existing font file: in place when it is one of the file's
/// whole records, appended when it is the next one (a trailing partial record is replaced).
/// The file is replaced atomically, so a failed write leaves it whole. A file or folder
/// without its owner's write permission counts as read-only even for a privileged user
/// (shared::permisoEscritura). `error`, when given, says in Spanish why the file was not
/// written (see guardarArchivo), for Unwritable, ReadOnly and Failed.
WriteResult writeRecord(const QString &path, int number, const FontRecord &record,
                        QString *error = nullptr);

} // namespace shared
