#pragma once

#include "shared/core/FontFile.h"

#include <QString>
#include <QStringList>

#include <optional>

/// The font editor's file procedures: its work file, the name rule and the character list.
namespace glyph::mdlArchivos
{

using shared::BuscarCaracter;
using shared::ContarRegistros;

/// The 121 characters the editor offers, in the order of its list: a-n ñ o-z, A-N Ñ O-Z, the
/// twenty accented small vowels, the digits and 37 signs. All are single Windows-1252 bytes.
QStringList caracteresEditables();

/// Outcome of the name rule applied when the work-file field is left.
struct ReglaNombre {
    QString nombre;           ///< the name as it is to stand in the field
    QString extensionErronea; ///< non-empty: the extension is refused, the name is unchanged
};

/// Completes a work-file name: names shorter than 4 characters, and names without a
/// three-letter extension, get ".ffg"; a three-letter extension other than exactly "ffg" is
/// refused. An empty name stays empty.
ReglaNombre aplicarReglaNombre(const QString &nombre);

/// Full path of a work file inside the font folder.
QString rutaArchivo(const QString &carpeta, const QString &nombre);

enum class Creacion { Creado, YaExiste, NoSePuede };

/// Creates an empty font file named `nombre` in `carpeta`. Never touches an existing file. A
/// name that is not a plain file name (a path separator, "." or "..") cannot be created.
Creacion crearArchivo(const QString &carpeta, const QString &nombre);

enum class Chequeo { Valido, Malformado, Ilegible };

/// The check of a file chosen in the list: its first record's length field must be at most 2.
/// An empty file is a font with no characters and passes.
Chequeo chequearArchivo(const QString &ruta);

/// The glyph of each of `caracteres` in the font file `ruta`, in the same order, found as "Leer"
/// finds it: empty where the file does not hold the character, or where a malformed record
/// stands before it. A missing or unreadable file holds no character. Never creates the file.
QList<std::optional<shared::Glyph>> glifosDelArchivo(const QString &ruta,
                                                     const QStringList &caracteres);

} // namespace glyph::mdlArchivos
