/*
 * Turns a text into the bytes a recording sends, one Unidad for each character, space or effect
 * marker, and flattens such plans into plain byte lists. bytesMensaje chains a message's
 * paragraphs, each set in its own font with its own separation.
 */
#include "recording/core/PlanGrabacion.h"

#include "message/core/mdlArchivos.h"
#include "message/core/mdlParrafos.h"

namespace recording
{

namespace
{

constexpr int RowBits = 0x7F;

} // namespace

QList<int> Unidad::enviados() const
{
    QList<int> all = bytes;
    // Separation columns follow the unit's own bytes: bytes {5, 9} with separacion 2 give {5, 9,
    // 0x80, 0x80}.
    for (int k = 0; k < separacion; ++k)
        all << BlankColumn;
    return all;
}

QList<int> bytesEfecto(const QString &letra)
{
    // Effect letter -> command byte, in the order of the effect list.
    static constexpr int commands[] = {0xD3, 0xC9, 0xD4, 0xC8, 0xCA, 0xCB, 0xCD, 0xCE, 0xCC, 0xCF};
    // Only one-character letters are looked at; a digit indexes the ten-entry command table by its
    // offset from '0'.
    if (letra.size() == 1) {
        const QChar c = letra.at(0);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            return {commands[c.unicode() - '0']};
        if (c == QLatin1Char('A'))
            return {0xC9, 0xD1};
    }
    return {UnknownEffect};
}

QList<int> columnasGlifo(const QList<int> &columnas)
{
    qsizetype width = columnas.size();
    // Trailing zero columns are trimmed before masking: {0x41, 0, 0x22, 0, 0} sends 0x41, 0x80,
    // 0x22, and an all-zero glyph sends nothing; a trailing 0x80 is kept and goes out as a blank
    // column.
    while (width > 0 && columnas.at(width - 1) == 0)
        --width;
    QList<int> sent;
    sent.reserve(width);
    for (qsizetype c = 0; c < width; ++c) {
        const int rows = columnas.at(c) & RowBits;
        sent << (rows == 0 ? BlankColumn : rows);
    }
    return sent;
}

QList<Unidad> PlanTexto(const QString &text, const message::mdlArchivos::MedidaFuente &font,
                        int separation, int spaceColumns)
{
    QList<Unidad> plan;
    qsizetype i = 0;
    while (i < text.size()) {
        Unidad unit;
        // Positions count from 1; for a plain character posicion and fin are equal.
        unit.posicion = i + 1;
        if (message::esCodigoEfecto(text, i)) {
            unit.clase = ClaseUnidad::Efecto;
            unit.caracter = text.mid(i + 1, 1);
            unit.bytes = bytesEfecto(unit.caracter);
            // Together with the ++i below, a marker consumes three characters: "<5>" at index 0
            // gets posicion 1 and fin 3, and scanning resumes at index 3.
            i += 2;
        } else if (text.at(i) == QLatin1Char(' ')) {
            unit.clase = ClaseUnidad::Espacio;
            unit.caracter = text.mid(i, 1);
            // A negative space width is clamped to zero columns.
            unit.bytes = QList<int>(std::max(spaceColumns, 0), BlankColumn);
        } else {
            unit.caracter = text.mid(i, 1);
            if (const shared::Glyph *glyph = font.glifo(unit.caracter)) {
                unit.bytes = columnasGlifo(QList<int>(glyph->begin(), glyph->end()));
                // Separation follows only a glyph that sends something, so a missing or all-dark
                // character adds no blank columns; such a unit keeps the default class Caracter.
                if (!unit.bytes.isEmpty())
                    unit.separacion = std::max(separation, 0);
            }
        }
        unit.fin = i + 1;
        plan << unit;
        ++i;
    }
    return plan;
}

QList<Unidad> PlanTexto(const QString &text, const QString &fontPath, int separation,
                        int spaceColumns)
{
    return PlanTexto(text, message::mdlArchivos::MedidaFuente(fontPath), separation, spaceColumns);
}

QList<int> bytesPlan(const QList<Unidad> &plan)
{
    QList<int> all;
    for (const Unidad &unit : plan)
        all << unit.enviados();
    return all;
}

QList<int> bytesMensaje(const QList<message::ParagraphRecord> &paragraphs,
                        const QString &fontFolder, bool joined, int spaceColumns)
{
    QList<int> all;
    for (const message::ParagraphRecord &p : paragraphs) {
        if (p.ignore)
            continue;
        // Each paragraph's font path is built from fontFolder and its own font file, so each
        // paragraph reads its font once.
        all << bytesPlan(PlanTexto(p.text, message::mdlArchivos::rutaFuente(fontFolder, p.fontFile),
                                   p.separation, spaceColumns));
        // Ignored paragraphs add neither bytes nor a ParagraphEnd; when joined, paragraphs run on
        // with no marker between them.
        if (!joined)
            all << ParagraphEnd;
    }
    return all;
}

} // namespace recording
