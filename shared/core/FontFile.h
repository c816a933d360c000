#pragma once

#include "shared/core/FontRecord.h"

#include <QList>
#include <QString>

#include <optional>

namespace shared
{

/// Record numbers are 16-bit: a font file addresses at most this many records.
inline constexpr int MaxRecords = 32767;

enum class FileAccess { Readable, Missing, Unreadable };

/// Whether a file can be opened for reading. Never creates it. A folder is Unreadable.
FileAccess probeFile(const QString &path);

/// A font file read whole in one pass (font files hold a few thousand bytes). Record n is
/// records[n - 1]; a malformed record (length field above 2) is an empty optional. A trailing
/// partial record is not part of it, nor is anything past MaxRecords records.
struct FontFile {
    FileAccess access = FileAccess::Missing;
    QList<std::optional<FontRecord>> records;
};

/// Reads a font file; a missing or unreadable file gives no records. Never creates the file.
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
    Unwritable,  ///< missing, read-only, a folder, or the write failed: the file is as it was
    Full,        ///< the record number is past MaxRecords or past the end of the file
    Unencodable, ///< the character has no Windows-1252 form
};

/// Writes record `number` of an existing font file: in place when it is one of the file's
/// whole records, appended when it is the next one (a trailing partial record is replaced).
/// The file is replaced atomically, so a failed write leaves it whole. A file without its
/// owner's write permission counts as read-only even for a privileged user.
WriteResult writeRecord(const QString &path, int number, const FontRecord &record);

} // namespace shared
