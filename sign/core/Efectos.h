#pragma once

#include <QByteArray>
#include <QString>

#include <span>

/// The display effects. A paragraph's text carries an effect as a code of three characters:
/// "<", the effect's letter, ">"; the recording sends the effect's command bytes in its place.
namespace sign
{

struct Rgb {
    int r, g, b;
    friend bool operator==(const Rgb &, const Rgb &) = default;
};

struct Efecto {
    /// Its entry in the composer's effect list: its letter ("0" to "9" or "A"), " - " and its
    /// name.
    const char16_t *lista;
    quint8 bytes[2]; ///< its command bytes, `cuantos` of them
    int cuantos;
    int unidades; ///< column units its code counts in the sign's memory
    Rgb color;    ///< the colour of its code in the composer's editor

    QString entrada() const { return QString::fromUtf16(lista); }
    QChar letra() const { return QChar(lista[0]); }
    QString nombre() const { return entrada().mid(4); }
    QString codigo() const; ///< "<" + letter + ">"
};

/// The eleven effects, in the order of the composer's list.
std::span<const Efecto> efectos();

/// The effect of letter `letra` (compared exactly: "a" is not "A"); null when none.
const Efecto *buscarEfecto(QChar letra);

/// What the recording sends for a code with letter `letra`: the effect's commands, or the
/// single byte UnknownEffect for a letter that is no effect's.
QByteArrayView bytesEfecto(QChar letra);

/// Column units of a code with letter `letra`: the effect's, 1 for a letter that is no
/// effect's.
int unidadesEfecto(QChar letra);

/// Colour of a code with letter `letra` in the editor; a letter that is no effect's gets that
/// of the effects that share one (0, 150, 0).
Rgb colorEfecto(QChar letra);

/// Whether an effect code begins at `i`: a "<" whose second following character is ">",
/// whatever stands between them.
bool esCodigoEfecto(QStringView text, qsizetype i);

/// The name of a data byte that is not a column, as the sign's memory is described: an effect
/// command by its effect's name, the other bytes of the sign's language by theirs.
QString nombreComando(quint8 byte);

} // namespace sign
