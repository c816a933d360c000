#pragma once

#include "shared/core/Archivos.h"
#include "shared/core/FontRecord.h"

#include <QList>
#include <QString>

#include <optional>

namespace shared
{

/// Record numbers are 16-bit: a font file addresses at most this many records.
inline constexpr int MaxRegistros = 32767;

/// A font file read whole in one pass (font files hold a few thousand bytes). Record n is
/// registros[n - 1]; a malformed record (length field above 2) is an empty optional. A trailing
/// partial record is not part of it, nor is anything past MaxRegistros records.
struct Fuente {
    FalloLectura fallo = FalloLectura::NoExiste; ///< why it was not read; Ninguno when it was
    QList<std::optional<FontRecord>> registros;
};

/// The bytes of a font file that are read: MaxRegistros whole records. The rest is not read.
inline constexpr qint64 MaxBytesFuente = qint64(MaxRegistros) * BytesRegistro;

/// Reads a font file, at most MaxBytesFuente of it; a missing or unreadable file, or anything
/// but a regular file, gives no records. Never creates the file.
Fuente leerFuente(const QString &ruta);

struct Busqueda {
    int registro = 0;   ///< number of the first record keyed by the character, 0 when none
    int malformado = 0; ///< number of a malformed record met before the match, 0 when none

    /// The record the character is read from: the one found, provided no malformed record
    /// stands before it; 0 otherwise.
    int hallado() const { return malformado != 0 ? 0 : registro; }
};

/// Searches from record 1 as the sign's programs always have: the first record whose character
/// equals `caracter` exactly (case-sensitive) wins. The search stops at the match, so a
/// malformed record after it is not seen. A record with an empty character never matches.
Busqueda buscarRegistro(const Fuente &fuente, const QString &caracter);

/// The glyph of `caracter` as the programs read it (see Busqueda::hallado); null when none.
const Glifo *buscarGlifo(const Fuente &fuente, const QString &caracter);

/// Number of the first record keyed by `caracter`; 0 when there is none, when the file cannot
/// be read or when a malformed record stands before it. Never creates the file.
int BuscarCaracter(const QString &archivo, const QString &caracter);

/// The record number at which a new character is appended: the whole records plus one.
int ContarRegistros(const QString &archivo);

/// The check made when a font file is chosen from a list: the file must open for reading
/// (probarLectura says why not) and its first record's length field must be at most 2, read
/// from the first two bytes even when the file is shorter than a record (Malformado otherwise).
/// An empty file is a font with no characters and passes. Never creates the file.
FalloLectura chequearFuente(const QString &ruta);

/// Writes record `numero` of an existing font file: in place when it is one of the file's whole
/// records, appended when it is the next one (a trailing partial record is replaced). The file
/// is replaced atomically, so a failed write leaves it whole. Ninguno when it was written;
/// otherwise what permisoEscritura refuses (a file or folder without its owner's write
/// permission counts as read-only even for a privileged user), Ilegible (missing, unreadable,
/// or longer than a font can be), NoSeEscribio (see guardarArchivo), NoSeCodifica (the
/// character has no Windows-1252 form) or Lleno (the number is past MaxRegistros or past the
/// end of the file). `motivo`, when given, says in Spanish why the file was not written, for
/// every failure but Lleno.
FalloEscritura escribirRegistro(const QString &ruta, int numero, const FontRecord &registro,
                                QString *motivo = nullptr);

} // namespace shared
