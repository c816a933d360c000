/*
 * Keeps the table of the eleven display effects and answers questions about an effect code's
 * letter by scanning the table in list order, matching the first character of each entry's list
 * text. For a letter no entry has, the lookups fall back to the byte UnknownEffect, one column
 * unit and the shared green. nombreComando goes the other way, from a command byte to the effect
 * whose last command byte it is, then to the language's other bytes.
 */
#include "sign/core/Efectos.h"

#include "sign/core/Lenguaje.h"

namespace sign
{

namespace
{

using namespace byte;

constexpr Rgb Verde{0, 150, 0};

// Each letter appears once, so a lookup's first match is the only one; only effect 9 counts two
// units, and only A sends two bytes.
constexpr Efecto kEfectos[] = {
    {u"0 - Parpadea", {Blink}, 1, 1, {0, 0, 255}},
    {u"1 - Espacios", {ParagraphEnd}, 1, 1, {0, 200, 200}},
    {u"2 - Pausa corta", {ShortPause}, 1, 1, Verde},
    {u"3 - Pausa larga", {LongPause}, 1, 1, {255, 0, 0}},
    {u"4 - Barrido izq.", {WipeLeft}, 1, 1, Verde},
    {u"5 - Sale x der.", {ExitRight}, 1, 1, {255, 150, 0}},
    {u"6 - Sale x abajo", {ExitDown}, 1, 1, {255, 150, 0}},
    {u"7 - Detenido", {Still}, 1, 1, Verde},
    {u"8 - Desaparece", {Vanish}, 1, 1, Verde},
    {u"9 - Apagado", {Off}, 1, 2, {255, 0, 255}},
    {u"A - Separa Msj.", {ParagraphEnd, MessageSeparator}, 2, 1, Verde},
};

} // namespace

QString Efecto::codigo() const
{
    return QLatin1Char('<') + letra() + QLatin1Char('>');
}

std::span<const Efecto> efectos()
{
    return kEfectos;
}

const Efecto *buscarEfecto(QChar letra)
{
    for (const Efecto &efecto : kEfectos) {
        if (efecto.letra() == letra)
            return &efecto;
    }
    return nullptr;
}

QByteArrayView bytesEfecto(QChar letra)
{
    // Static, so the one-byte view returned for an unknown letter stays valid after the call, as
    // views into the table do.
    static constexpr quint8 desconocido = UnknownEffect;
    const Efecto *efecto = buscarEfecto(letra);
    return efecto ? QByteArrayView(efecto->bytes, efecto->cuantos)
                  : QByteArrayView(&desconocido, 1);
}

int unidadesEfecto(QChar letra)
{
    const Efecto *efecto = buscarEfecto(letra);
    return efecto ? efecto->unidades : 1;
}

Rgb colorEfecto(QChar letra)
{
    const Efecto *efecto = buscarEfecto(letra);
    return efecto ? efecto->color : Verde;
}

bool esCodigoEfecto(QStringView text, qsizetype i)
{
    // The check i + 2 < size keeps the closing ">" inside the text: in "<3>" (size 3), i = 0
    // passes and i = 1 does not.
    return i >= 0 && i + 2 < text.size() && text[i] == QLatin1Char('<') &&
           text[i + 2] == QLatin1Char('>');
}

QString nombreComando(quint8 b)
{
    // ParagraphEnd is effect 1's only byte and effect A's first; 1 is scanned first and A's last
    // byte is MessageSeparator, so ParagraphEnd is named after 1.
    for (const Efecto &efecto : kEfectos) {
        // A command byte is named after the effect it alone stands for; the second byte of
        // a pair after the pair's effect.
        if (efecto.bytes[efecto.cuantos - 1] == b)
            return efecto.nombre();
    }
    switch (b) {
    case UnknownEffect:
        return QStringLiteral("Efecto desconocido");
    case NumberEnd:
        return QStringLiteral("Fin de número");
    case ClosingMark:
        return QStringLiteral("Código %1").arg(ClosingMark);
    default:
        return QStringLiteral("Desconocido %1").arg(b);
    }
}

} // namespace sign
