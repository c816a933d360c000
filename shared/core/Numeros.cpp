#include "shared/core/Numeros.h"

#include <QString>

namespace shared
{

std::optional<qint64> entero(QStringView texto, qint64 minimo, qint64 maximo)
{
    const QStringView digitos = texto.startsWith(u'-') ? texto.mid(1) : texto;
    if (digitos.isEmpty())
        return std::nullopt;
    for (const QChar c : digitos) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    // Only digits are left, so a failure is a number too long for 64 bits.
    bool ok = false;
    const qint64 n = texto.toString().toLongLong(&ok);
    if (!ok || n < minimo || n > maximo)
        return std::nullopt;
    return n;
}

} // namespace shared
