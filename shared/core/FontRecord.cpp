/*
 * Converts one 24-byte font record to and from a character and ten 16-bit column values, all
 * little-endian. The character is held as up to two Windows-1252 bytes after a 2-byte length
 * field, and the columns follow right after it.
 */
#include "shared/core/FontRecord.h"

#include "shared/core/Windows1252.h"

#include <QtEndian>

namespace shared
{

quint16 largoCaracter(QByteArrayView bytes)
{
    return qFromLittleEndian<quint16>(bytes.data());
}

std::optional<FontRecord> decodificarRegistro(QByteArrayView bytes)
{
    Q_ASSERT(bytes.size() == BytesRegistro);
    const quint16 largo = largoCaracter(bytes);
    // Above 2, the ten columns would run past 24 bytes (2 + 2 + 20 = 24 at most); a shorter
    // character leaves zero padding at the end.
    if (largo > 2)
        return std::nullopt;
    FontRecord registro;
    registro.character = fromWindows1252(bytes.sliced(2, largo));
    for (int c = 0; c < ColumnasPorGlifo; ++c)
        registro.columns[c] = qFromLittleEndian<qint16>(bytes.data() + 2 + largo + 2 * c);
    return registro;
}

std::optional<QByteArray> codificarRegistro(const FontRecord &registro)
{
    const auto caracter = toWindows1252(registro.character);
    if (!caracter || caracter->size() > 2)
        return std::nullopt;
    QByteArray bytes(BytesRegistro, '\0');
    qToLittleEndian<quint16>(static_cast<quint16>(caracter->size()), bytes.data());
    std::copy(caracter->begin(), caracter->end(), bytes.begin() + 2);
    for (int c = 0; c < ColumnasPorGlifo; ++c)
        qToLittleEndian<qint16>(registro.columns[c], bytes.data() + 2 + caracter->size() + 2 * c);
    return bytes;
}

} // namespace shared
