#pragma once

#include "message/core/mdlParrafos.h"
#include "shared/core/Archivos.h"
#include "shared/core/Fuente.h"

#include <QHash>
#include <QList>

#include <QString>
#include <QStringList>
#include <array>
#include <memory>

/// Pasacor's file procedures: measuring text with a font file, and writing and reading
/// message files (*.fmg).
namespace message::mdlArchivos
{

/// Full path of a paragraph's font file. The name is taken inside the font folder only: a
/// name with a path separator, "." or ".." gives an empty path, which reads as a font with
/// no characters.
QString rutaFuente(const QString &fontFolder, const QString &fontFile);

/// Width of a glyph: the position (1 to 10) of its last column that is not 0; 0 when blank.
int anchoGlifo(const shared::Glifo &columns);

/// A font file read and indexed once, for counting, previewing or recording many characters.
/// A character's glyph is the one BuscarCaracter's lookup finds: the first record keyed by it,
/// none when a malformed record stands before that record or the file is missing.
class MedidaFuente
{
public:
    explicit MedidaFuente(const QString &fontPath);
    MedidaFuente(const MedidaFuente &) = delete;
    MedidaFuente &operator=(const MedidaFuente &) = delete;

    /// The glyph of `character`; null when the font has none.
    const shared::Glifo *glifo(QChar character) const;
    const shared::Glifo *glifo(const QString &character) const;
    /// The width of its glyph (anchoGlifo); 0 when the font has none.
    int ancho(QChar character) const;
    int ancho(const QString &character) const;
    /// The columns a recording sends for `character` (sign::columnasGlifo of its glyph);
    /// empty when the font has no glyph for it, or only a blank one.
    QByteArrayView enviadas(QChar character) const;

private:
    struct Entrada {
        const shared::Glifo *glifo = nullptr;
        int ancho = 0;
        QByteArray enviadas;
    };
    const Entrada *entrada(QChar character) const;

    shared::Fuente m_font;
    QList<Entrada> m_entradas; ///< one for each character the font keys, in record order
    /// Where each character's entry is: the first 256 code points straight, any other through
    /// the hash. -1 for none.
    std::array<qint16, 256> m_latin1;
    QHash<char16_t, qint16> m_otros;
};

/// The fonts a message's paragraphs name, inside `fontFolder`, each read once however many
/// paragraphs use it.
class FuentesDelMensaje
{
public:
    explicit FuentesDelMensaje(const QString &fontFolder) : m_folder(fontFolder) {}
    const MedidaFuente &fuente(const QString &fontFile);

private:
    QString m_folder;
    QHash<QString, std::shared_ptr<const MedidaFuente>> m_fuentes;
};

/// Separation plus the width of the character's glyph (0 when the font has none). Reads the
/// font file; never creates it.
int ColumnasCaracter(const QString &character, const QString &fontPath, int separation);

/// Column units of a paragraph's text: an effect code counts its units, a space
/// `spaceColumns`, a character with a glyph that is not blank its width plus the separation,
/// anything else nothing. Reads the font file once. Held at MaxCount.
int ContarColumnas(const QString &text, const QString &fontPath, int separation, int spaceColumns);
/// The same with the font file already read.
int ContarColumnas(const QString &text, const MedidaFuente &font, int separation, int spaceColumns);
/// The column units of `text` counted as ContarColumnas counts them, without its ceiling.
qint64 unidadesTexto(QStringView text, const MedidaFuente &font, int separation, int spaceColumns);

/// `paragraphs` with the counts they truly take: a stored count held at MaxCount is replaced by
/// the paragraph's text counted without a ceiling, with its font in `fonts` and the message's
/// `spaceColumns`; any other count is kept as stored. For what is said of a message far past
/// the sign's capacity; the capacity label and the checks keep the stored counts.
QList<ParagraphRecord> cuentasVerdaderas(QList<ParagraphRecord> paragraphs,
                                         FuentesDelMensaje &fonts, int spaceColumns);

/// Whether `character` is one the sign should show but `font` has no glyph for (or only a
/// blank one), so that it is neither counted nor recorded. A space and a line break are not.
bool sinDiseno(QChar character, const MedidaFuente &font);

/// The characters of `text` outside effect codes that `font` has no glyph for, each once, in
/// the order they first appear.
QString caracteresSinDiseno(const QString &text, const MedidaFuente &font);

// Message files.

/// The message in the layout of a message file, every line ended by CR LF, in Windows-1252.
/// Double quotes inside a string item are doubled. Fails when a text or font name holds a
/// character that Windows-1252 lacks (or a line break in a font name): `problema` then says
/// which paragraph and characters.
struct Problema {
    int parrafo = 0;
    QString caracteres;
};
std::optional<QByteArray> textoMensaje(const Mensaje &mensaje, Problema *problema = nullptr);

/// Writes the message to `path`, replacing the file atomically: a failed write (a full disk, a
/// size limit...) leaves any old file whole. Ninguno when it was written; NoSeCodifica when
/// textoMensaje fails (`problema` says where); what shared::permisoEscritura refuses (a file or
/// folder without its owner's write permission is not written, even by a privileged user); or
/// NoSeEscribio. `motivo`, when given, says why for the last two, in Spanish, to follow the
/// file's name after a colon (e.g. "su carpeta es de solo lectura", "el disco está lleno o se
/// superó el tamaño permitido").
shared::FalloEscritura GuardarMensaje(const QString &path, const Mensaje &mensaje,
                                      Problema *problema = nullptr, QString *motivo = nullptr);

/// A message file is at most this long (1 MB): 50 paragraphs the sign can hold take far less.
inline constexpr qint64 MaxBytesMensaje = 1048576;

/// A message file parsed.
struct Lectura {
    enum Estado { Leido, Vacio, Ilegible, Malformado };
    Estado estado = Ilegible;
    int linea = 0;  ///< Malformado: the line (from 1) where reading stopped; 0 when none
    QString motivo; ///< Malformado and Ilegible: why, in Spanish, without a final period
    /// Ilegible: why leerArchivoMensaje did not read the file: NoExiste, EsCarpeta,
    /// NoEsArchivo (a named pipe, a device), Grande (longer than MaxBytesMensaje) or Ilegible.
    /// Ninguno otherwise.
    shared::FalloLectura fallo = shared::FalloLectura::Ninguno;
    QString espacioTexto; ///< line 1 as it stands
    Mensaje mensaje;      ///< paragraphs as read; their counts are the file's
};

/// Parses a message file's bytes. Lines end in CR LF or LF. An item in double quotes (a font
/// name or a text) loses exactly them and reads each pair of quotes inside as one; an item
/// with no quote at either end is read as it stands. Only whole paragraphs are read: a file
/// that ends inside one, a number line out of range, an item with a quote at one end only (a
/// quoted item that lost a quote), or bytes that are not text in what was read make it
/// Malformado. Reading stops after MaxParagraphs + 1 paragraphs, the one past the paragraphs a
/// message holds telling that the file has more; the rest is not looked at.
Lectura leerMensaje(const QByteArray &bytes);

/// Reads and parses the file at `path`. A file longer than MaxBytesMensaje, or anything but a
/// regular file (a folder, a named pipe, a device), is Ilegible without being read, with
/// `fallo` and `motivo` saying why.
Lectura leerArchivoMensaje(const QString &path);

/// Whether `text` is an item in double quotes: at least two characters, the first and the last
/// a double quote.
bool entreComillas(const QString &text);

/// The string without its surrounding double quotes; a string without them as it stands.
QString QuitarComillas(const QString &text);

/// Every pair of adjacent double quotes read as one (three become two, four two).
QString DesdoblarComillas(const QString &text);

/// A name keeps its ".fmg" only when it has at least 5 characters and ends in exactly
/// ".fmg"; otherwise ".fmg" is appended.
QString completarNombre(const QString &nombre);

/// Whether `nombre` is one of `entradas` (whole strings, case counts).
bool ExisteMensaje(const QString &nombre, const QStringList &entradas);

} // namespace message::mdlArchivos
