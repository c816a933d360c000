#pragma once

#include <QList>
#include <QString>

namespace message
{
struct ParagraphRecord;
namespace mdlArchivos
{
class MedidaFuente;
}
} // namespace message

/// What a recording sends for a text, worked out before anything is sent, so that whatever
/// draws a text (a preview) and the recording itself use the same bytes.
namespace recording
{

inline constexpr int BlankColumn = 0x80; ///< a dark column on the line (a column 0 goes out as it)
inline constexpr int UnknownEffect = 0;  ///< an effect marker whose letter has no command

enum class ClaseUnidad {
    Efecto,   ///< an effect marker "<x>": its command bytes
    Espacio,  ///< a space: SpaceColumns blank columns, no separation
    Caracter, ///< any other character: its glyph's columns (none when the font lacks it)
};

/// One step of a text's recording: a character, a space or an effect marker.
struct Unidad {
    ClaseUnidad clase = ClaseUnidad::Caracter;
    qsizetype posicion = 1; ///< position of the character (the "<" of a marker), from 1
    qsizetype fin = 1;      ///< position of its last character (the ">" of a marker)
    QString caracter;       ///< the character, or the letter of an effect marker
    QList<int> bytes;       ///< the bytes it sends, in order (columns, blank columns, commands)
    int separacion = 0;     ///< blank columns that follow a glyph

    /// Every byte it sends, separation included.
    QList<int> enviados() const;
    friend bool operator==(const Unidad &, const Unidad &) = default;
};

/// The command bytes of effect letter `letra`: "0"-"9" one command each, "A" the pair 201,
/// 209, anything else (a lowercase letter too) the single byte 0.
QList<int> bytesEfecto(const QString &letra);

/// The columns of a glyph on the line: columns 1 to its last lit one, a dark column as 128.
/// Only the seven rows exist: bits above them are not sent.
QList<int> columnasGlifo(const QList<int> &columnas);

/// The recording of `text` set in `font`: one unit for every character, space and effect
/// marker, in order. A character the font lacks, or whose glyph is all dark, sends nothing.
QList<Unidad> PlanTexto(const QString &text, const message::mdlArchivos::MedidaFuente &font,
                        int separation, int spaceColumns);
/// The same, reading the font file once.
QList<Unidad> PlanTexto(const QString &text, const QString &fontPath, int separation,
                        int spaceColumns);

/// Every byte of a plan, in the order they are sent when every exchange succeeds.
QList<int> bytesPlan(const QList<Unidad> &plan);

/// The paragraph end a total recording sends after each paragraph unless they are joined.
inline constexpr int ParagraphEnd = 0xC9;

/// Every data byte of a total recording of `paragraphs` when every exchange succeeds: each
/// paragraph not ignored, followed by ParagraphEnd unless `joined`. What the sign then holds.
QList<int> bytesMensaje(const QList<message::ParagraphRecord> &paragraphs,
                        const QString &fontFolder, bool joined, int spaceColumns);

} // namespace recording
