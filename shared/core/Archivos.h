#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class QFileDevice;
class QIODevice;

/// Reading and writing whole files, the same way for every file the programs keep.
namespace shared
{

/// Whether `nombre` names a file inside a folder and nothing else: not empty, no path
/// separator, not "." or "..", no NUL.
bool esNombreSimple(const QString &nombre);

// Names -------------------------------------------------------------------------------------

/// A file's name as the system gives it (a program's arguments), in a QString that keeps every
/// byte: what is UTF-8 is decoded, and each byte that is not part of a valid UTF-8 sequence
/// becomes the lone surrogate U+DC80 to U+DCFF, so that nombreNativo() gives the same bytes
/// back. Such a name opens through this file's readers and writers, which open by bytes.
QString nombreDeBytes(const QByteArray &bytes);

/// The bytes of a file's name on the system: the inverse of nombreDeBytes(), UTF-8 for any
/// other name.
QByteArray nombreNativo(const QString &nombre);

/// A name as it is shown: each byte kept by nombreDeBytes() as the replacement character
/// U+FFFD; any other name as it is.
QString nombreVisible(const QString &nombre);

/// `ruta` made absolute against the current folder and cleaned ("." and ".." resolved), as
/// text alone, so that the bytes nombreDeBytes() keeps stay (QFileInfo's absolute names lose
/// them).
QString rutaAbsoluta(const QString &ruta);

/// Whether `ruta` names a folder (links followed), looked up by its bytes.
bool esCarpeta(const QString &ruta);

/// Whether anything is at `ruta`, a link to nothing included, looked up by its bytes.
bool hayAlgo(const QString &ruta);

/// Makes a write past the process's file-size limit (RLIMIT_FSIZE) fail with its error, which
/// the writers report, instead of ending the program with SIGXFSZ. Each program calls it at
/// start.
void ignorarLimiteDeTamano();

// Reading ------------------------------------------------------------------------------------

/// Why a file was not read.
enum class FalloLectura {
    Ninguno,     ///< it was read
    NoExiste,    ///< nothing by that name, or a link to nothing
    EsCarpeta,   ///< a folder
    NoEsArchivo, ///< a device, a named pipe, a socket: anything but a regular file
    Grande,      ///< more bytes than the reader takes
    Ilegible,    ///< a regular file that cannot be opened or read (its permissions, a fault)
    Ciclo,       ///< a link in a loop of links, which leads to no file
    Malformado,  ///< read, but not laid out as its kind of file (a font file: chequearFuente)
};

/// The reason in Spanish, to follow a file's name after a colon: "no existe", "es una
/// carpeta"... Empty for Ninguno.
QString motivoLectura(FalloLectura fallo);

/// Whether the file at `ruta` (links followed) is a regular file that opens for reading. Only a
/// regular file is ever opened, so a named pipe or a device is refused without waiting or
/// touching it. Never creates the file.
FalloLectura probarLectura(const QString &ruta);

/// The bytes of the regular file at `ruta`, at most `limite` of them when it is not negative
/// (the rest is not read). Empty optional when it cannot be read, `fallo` then saying why;
/// anything but a regular file is refused before it is opened. Never creates the file.
std::optional<QByteArray> leerArchivo(const QString &ruta, qint64 limite = -1,
                                      FalloLectura *fallo = nullptr);

/// As leerArchivo, but the whole file or nothing: a file longer than `maximo` bytes is refused
/// as Grande from its size, before anything is read.
std::optional<QByteArray> leerArchivoEntero(const QString &ruta, qint64 maximo,
                                            FalloLectura *fallo = nullptr);

// Writing ------------------------------------------------------------------------------------

/// Why a file was not written, or (permisoEscritura) why the programs do not write it.
enum class FalloEscritura {
    Ninguno,            ///< it was written, or may be
    SinCarpeta,         ///< its folder does not exist
    CarpetaSoloLectura, ///< its folder lacks its owner's write permission
    NoEsArchivo,        ///< there is something at its path that is not a regular file
    EnlaceRoto,         ///< a link to a file that does not exist
    Ciclo,              ///< a link in a loop of links, which leads to no file
    SoloLectura,        ///< the file lacks its owner's write permission
    Ilegible,           ///< a file that is rewritten whole could not be read first
    NoSeEscribio,       ///< writing failed (a full disk, a size limit...): the file is as it was
    NoSeCodifica,       ///< what is to be written has characters that Windows-1252 lacks
    Lleno,              ///< a font file's record past the last a font addresses or past its end
};

/// The programs' rule for writing a file: its folder must exist and have its owner's write
/// permission, and the file, when there is one, must be a regular file with its owner's write
/// permission (for a link, the file it leads to and that file's folder as well). The mode bits
/// decide, not the rights of the process, so a privileged user who could write anyway is
/// refused too: a file or folder made read-only stays as it is. Ninguno when it may be written,
/// otherwise SinCarpeta, CarpetaSoloLectura, NoEsArchivo, EnlaceRoto, Ciclo or SoloLectura.
FalloEscritura permisoEscritura(const QString &ruta);

/// Whether the file or its folder lacks its owner's write permission.
bool esSoloLectura(FalloEscritura fallo);

/// The reason in Spanish, to follow a file's name after a colon, for what permisoEscritura
/// refuses. Empty for Ninguno and for the failures whose reason the write that met them gives
/// in its own words (Ilegible, NoSeEscribio, NoSeCodifica, Lleno).
QString motivoEscritura(FalloEscritura fallo);

/// Why a new file could not be made in its folder, in Spanish, to follow the file's name after
/// a colon; `numero` is the system's error.
QString motivoApertura(int numero);

/// Why writing into `archivo` failed, in Spanish, to follow the file's name after a colon;
/// `numero` is the system's error when known (0 otherwise).
QString motivoDeFalla(const QFileDevice &archivo, int numero = 0);

/// The end of a sentence that names a file: ": reason." when the reason is known, "." otherwise.
QString conMotivo(const QString &motivo);

/// Replaces the file at `ruta` (for a link, the file it leads to) in one step, by the rule of
/// permisoEscritura(): `escribir` writes the new content into a temporary file in the same
/// folder, which takes the file's place only when everything went well, the content flushed to
/// the disk and checked; otherwise the old file stays as it was, whole, and the temporary file
/// is removed. A file replaced keeps its owner, group and mode (where the process may give
/// them: a privileged one always can); a new one gets the process's. `error`, when given, says
/// why it failed, in Spanish, to follow the file's name after a colon (e.g. "el disco está
/// lleno o se superó el tamaño permitido").
bool guardarArchivo(const QString &ruta, const std::function<bool(QIODevice &)> &escribir,
                    QString *error = nullptr);
bool guardarArchivo(const QString &ruta, const QByteArray &contenido, QString *error = nullptr);

} // namespace shared
