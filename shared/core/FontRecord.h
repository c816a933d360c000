#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <optional>

namespace shared
{

inline constexpr int BytesRegistro = 24;    ///< bytes of one character in a font file
inline constexpr int ColumnasPorGlifo = 10; ///< column values of one glyph

/// Ten column values, column 1 (leftmost) at index 0. Row 1 (top) is bit 0, row 7 bit 6.
using Glifo = std::array<qint16, ColumnasPorGlifo>;

/// One character of a font file: the character that keys it and its glyph.
struct FontRecord {
    QString character;
    Glifo columns{};

    friend bool operator==(const FontRecord &, const FontRecord &) = default;
};

/// Decodes the 24 bytes of one record (little-endian). Empty optional when the record is
/// malformed: its character field claims more than 2 bytes. A record with an empty character
/// field decodes to an empty character, which no lookup matches.
/// Precondition: bytes.size() == BytesRegistro.
std::optional<FontRecord> decodificarRegistro(QByteArrayView bytes);

/// The length field of a record's first two bytes (little-endian, unsigned).
quint16 largoCaracter(QByteArrayView bytes);

/// Encodes a record into 24 bytes, padding with 0. Empty optional when the character has no
/// Windows-1252 form of at most 2 bytes.
std::optional<QByteArray> codificarRegistro(const FontRecord &registro);

} // namespace shared
