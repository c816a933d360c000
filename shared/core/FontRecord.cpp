#include "shared/core/FontRecord.h"

#include "shared/core/Windows1252.h"

#include <QtEndian>

namespace shared
{

quint16 recordLength(QByteArrayView bytes)
{
    return qFromLittleEndian<quint16>(bytes.data());
}

std::optional<FontRecord> decodeRecord(QByteArrayView bytes)
{
    Q_ASSERT(bytes.size() == RecordSize);
    const quint16 length = recordLength(bytes);
    if (length > 2)
        return std::nullopt;
    FontRecord record;
    record.character = fromWindows1252(bytes.sliced(2, length));
    for (int c = 0; c < GlyphColumns; ++c)
        record.columns[c] = qFromLittleEndian<qint16>(bytes.data() + 2 + length + 2 * c);
    return record;
}

std::optional<QByteArray> encodeRecord(const FontRecord &record)
{
    const auto character = toWindows1252(record.character);
    if (!character || character->size() > 2)
        return std::nullopt;
    QByteArray bytes(RecordSize, '\0');
    qToLittleEndian<quint16>(static_cast<quint16>(character->size()), bytes.data());
    std::copy(character->begin(), character->end(), bytes.begin() + 2);
    for (int c = 0; c < GlyphColumns; ++c)
        qToLittleEndian<qint16>(record.columns[c], bytes.data() + 2 + character->size() + 2 * c);
    return bytes;
}

} // namespace shared
