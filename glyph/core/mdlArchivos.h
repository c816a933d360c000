#pragma once

#include "shared/core/Fuente.h"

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

/// How an operation on the work file ("Crear", "Grabar", "Leer") ends. Every outcome but Hecho
/// stops the operation; the window tells the user which one it was.
enum class Resultado {
    Hecho,             ///< the file was created or written, or the glyph read
    FaltaNombre,       ///< "Crear" with an empty work-file name
    FaltaArchivo,      ///< "Grabar" or "Leer" with an empty work-file name
    FaltaCaracter,     ///< no character is chosen
    NoExiste,          ///< the work file does not exist
    Inaccesible,       ///< the work file exists but cannot be read: not a regular file (a
                       ///< folder, a named pipe, a device), or unreadable
    YaExiste,          ///< "Crear" on a name that is already a font file
    NoSePuedeCrear,    ///< "Crear" on a name that cannot be a new file there
    FormatoInadecuado, ///< a malformed record stands before the character, or in a file without it
    NoEstaElCaracter,  ///< the file does not hold the character
    Lleno,             ///< a new record would be past the last record a font file can address
    SoloLectura,       ///< the font folder or the work file lacks its owner's write permission:
                       ///< nothing is written, even by a privileged user
    NoSePuedeEscribir, ///< writing failed (a full disk, a size limit...) and the file is as it
                       ///< was, or the character has no Windows-1252 form
};

/// Whether what stopped the operation is the work file's name or the file it names, so that the
/// user goes back to the name to change it.
bool esDelNombre(Resultado resultado);

/// Whether the work file can be opened for reading: Hecho, NoExiste when there is no such file
/// (the one case the window reports), Inaccesible otherwise. Never creates the file.
Resultado ExisteArchivo(const QString &archivo);

/// "Crear": an empty font file named `nombre` in `carpeta`. An empty name is FaltaNombre, a name
/// that already opens for reading YaExiste; a folder without its owner's write permission
/// SoloLectura (shared::permisoEscritura); any other file there, a missing folder, or a name
/// that is not a plain file name (a path separator, "." or ".."), NoSePuedeCrear. Never touches
/// an existing file.
Resultado crearArchivo(const QString &carpeta, const QString &nombre);

/// Where "Grabar" stores a character, decided before anything is written.
struct PlanGrabar {
    Resultado resultado = Resultado::Hecho; ///< anything else: nothing is to be written
    QString ruta;                           ///< the work file
    QString caracter;
    int registro = 0;       ///< the record the character goes into
    bool existente = false; ///< the record already holds it: overwrite only if the user agrees
};

/// The checks of "Grabar" in its order (work-file name, the file, the chosen character) and then
/// the character's record: its own when the file holds it, otherwise a new one after the last
/// whole record. Reads the file only.
PlanGrabar planGrabar(const QString &carpeta, const QString &nombre, const QString &caracter);

/// Writes the planned record holding `glifo`. Hecho, Lleno, SoloLectura (the file or the font
/// folder lacks its owner's write permission, refused even for a privileged user) or
/// NoSePuedeEscribir; the file is left as it was unless the record was written. `motivo`, when
/// given, says why for SoloLectura and NoSePuedeEscribir, in Spanish, to follow the file's name
/// after a colon.
Resultado grabar(const PlanGrabar &plan, const shared::Glifo &glifo, QString *motivo = nullptr);

/// What "Leer" finds.
struct Lectura {
    Resultado resultado = Resultado::Hecho;
    shared::Glifo glifo{}; ///< the glyph read, when the result is Hecho
};

/// The checks of "Leer" in its order (the chosen character, work-file name, the file) and then
/// the character's glyph, the first record keyed by it when no malformed record stands before
/// it. Never creates the file.
Lectura leerCaracter(const QString &carpeta, const QString &nombre, const QString &caracter);

/// The glyph of each of `caracteres` in the font file `ruta`, in the same order, found as "Leer"
/// finds it: empty where the file does not hold the character, or where a malformed record
/// stands before it. A missing or unreadable file holds no character. Never creates the file.
QList<std::optional<shared::Glifo>> glifosDelArchivo(const QString &ruta,
                                                     const QStringList &caracteres);

} // namespace glyph::mdlArchivos
