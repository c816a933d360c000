/*
 * Turns a message's paragraphs into the numbers and short texts the editor shows, without any
 * widgets. unidadesOcupadas sums each paragraph's stored column count. CapacidadOcupada clamps
 * that sum to what the file can store, and capacidad and columnasLibres put a total into words.
 * The rest picks out the longest paragraphs, cuts a paragraph's text to a short excerpt, places an
 * effect code and converts line breaks between the message and an editor. The functions share no
 * state and can be called in any order.
 */
#include "message/core/mdlParrafos.h"

#include "sign/core/Efectos.h"

#include <QStringList>

#include <algorithm>

namespace message
{

ParagraphRecord nuevoParrafo(int number)
{
    ParagraphRecord paragraph;
    paragraph.number = number;
    return paragraph;
}

// The 64-bit sum is clamped into 0..MaxCount, so a total past 32767 is stored as 32767; the lower
// bound matters only if a stored count is negative.
int CapacidadOcupada(const QList<ParagraphRecord> &paragraphs, int joined)
{
    return int(std::clamp<qint64>(unidadesOcupadas(paragraphs, joined), 0, MaxCount));
}

// Summed in qint64 so that many int counts cannot overflow. Example: counts 10 and 20 plus an
// ignored 5, with joined 0, give 10+1+20+1 = 32; with joined 1 they give 30.
qint64 unidadesOcupadas(const QList<ParagraphRecord> &paragraphs, int joined)
{
    qint64 total = 0;
    for (const auto &paragraph : paragraphs) {
        if (paragraph.ignore)
            continue;
        total += paragraph.columnCount;
        // Only joined == 0 adds the separator unit; any other value, not just 1, sums without it.
        if (joined == 0)
            total += 1;
    }
    return total;
}

Capacidad capacidad(int total)
{
    // Example: 1023 gives 1023*100/2046 = 50%, exactly 2046 gives 100%, 2047 gives the excess
    // text, and a negative total reads as 0%.
    if (total > SignCapacity)
        return {QStringLiteral("Capacidad excedida."), true};
    // Whole percent, rounded down: integer arithmetic gives exactly that.
    const int percent = std::max(total, 0) * 100 / SignCapacity;
    return {QStringLiteral("Capacidad ocupada: %1%").arg(percent), false};
}

QString capacidadInicial()
{
    return capacidad(0).texto;
}

Capacidad columnasLibres(qint64 total)
{
    const qint64 libres = SignCapacity - total;
    const QString de = QStringLiteral("%1 de %2 columnas, ").arg(total).arg(SignCapacity);
    // Works in qint64 so an unclamped unidadesOcupadas total fits. A negative free count means
    // excess and its magnitude is printed: total 2100 gives -54, "sobran 54 columnas", and exactly
    // -1 takes the singular.
    if (libres < 0)
        return {de + (libres == -1 ? QStringLiteral("sobra 1 columna")
                                   : QStringLiteral("sobran %1 columnas").arg(-libres)),
                true};
    // Zero free columns is not excess and reads "quedan 0"; one reads "queda 1".
    return {de +
                (libres == 1 ? QStringLiteral("queda 1") : QStringLiteral("quedan %1").arg(libres)),
            false};
}

QString parrafosMasLargos(const QList<ParagraphRecord> &paragraphs, int cuantos)
{
    // Holds pointers to the caller's records, which stay valid because `paragraphs` is not changed
    // during the call.
    QList<const ParagraphRecord *> contados;
    for (const ParagraphRecord &p : paragraphs) {
        if (!p.ignore && p.columnCount > 0)
            contados << &p;
    }
    // stable_sort with a strict greater-than keeps equal counts in message order, which gives the
    // tie rule.
    std::stable_sort(contados.begin(), contados.end(),
                     [](const ParagraphRecord *a, const ParagraphRecord *b) {
                         return a->columnCount > b->columnCount;
                     });
    // A negative `cuantos` counts as 0 and gives an empty result; a count past the end keeps them
    // all.
    contados = contados.mid(0, std::max(cuantos, 0));
    if (contados.isEmpty())
        return {};
    QStringList nombrados;
    for (const ParagraphRecord *p : std::as_const(contados))
        nombrados << QStringLiteral("párrafo %1 (%2 %3)")
                         .arg(p->number)
                         .arg(p->columnCount)
                         .arg(p->columnCount == 1 ? QStringLiteral("columna")
                                                  : QStringLiteral("columnas"));
    // The singular or plural prefix follows how many remain after the cut, not how many qualified.
    return (contados.size() == 1 ? QStringLiteral("El más largo: ")
                                 : QStringLiteral("Los más largos: ")) +
           nombrados.join(QStringLiteral(", "));
}

QString primerasPalabras(const QString &text, int maximo)
{
    QString limpio;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An effect code is three characters: skipping two here plus the loop's ++i passes all
        // three, and a space goes in its place so the words on either side stay apart.
        if (sign::esCodigoEfecto(text, i)) {
            i += 2;
            limpio += QLatin1Char(' ');
            continue;
        }
        limpio += text[i].isSpace() ? QChar(QLatin1Char(' ')) : text[i];
    }
    // simplified collapses the spaces from codes and breaks and trims both ends, so a text of only
    // codes and spaces becomes empty.
    limpio = limpio.simplified();
    if (limpio.size() <= maximo)
        return limpio;
    // Cut at the last space that leaves room for the ellipsis, or in the word when there is none.
    qsizetype corte = limpio.lastIndexOf(QLatin1Char(' '), maximo - 1);
    // Example with maximo 10 on "uno dos tres cuatro": the last space at or before index 9 is at
    // 7, giving "uno dos…". When no space is found, the cut falls at maximo - 1, so the ellipsis
    // makes exactly maximo characters.
    if (corte <= 0)
        corte = maximo - 1;
    return limpio.left(corte).trimmed() + QChar(0x2026);
}

QString InsertarEfecto(const QString &code, const QString &text, qsizetype position)
{
    // Clamping keeps left and mid in range: position -3 inserts at the front, and a position past
    // the end appends.
    const qsizetype at = std::clamp<qsizetype>(position, 0, text.size());
    return text.left(at) + code + text.mid(at);
}

QString aSaltosMensaje(const QString &editorText)
{
    QString text = editorText;
    // CR LF is folded before a lone CR so that one pair does not become two breaks. Every break
    // then becomes LF and is widened back to CR LF: "a\r\nb\rc" becomes "a\r\nb\r\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

QString aSaltosEditor(const QString &messageText)
{
    QString text = messageText;
    // Only CR LF pairs are folded; a lone CR is left as it is.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

} // namespace message
