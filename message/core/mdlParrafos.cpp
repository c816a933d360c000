#include "message/core/mdlParrafos.h"

#include <algorithm>

namespace message
{

ParagraphRecord nuevoParrafo(int number)
{
    ParagraphRecord paragraph;
    paragraph.number = number;
    return paragraph;
}

int CapacidadOcupada(const QList<ParagraphRecord> &paragraphs, int joined)
{
    qint64 total = 0;
    for (const auto &paragraph : paragraphs) {
        if (paragraph.ignore)
            continue;
        total += paragraph.columnCount;
        if (joined == 0)
            total += 1;
    }
    return int(std::clamp<qint64>(total, 0, MaxCount));
}

Capacidad capacidad(int total)
{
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

const QList<Efecto> &efectos()
{
    static const QList<Efecto> list = {
        {QStringLiteral("0 - Parpadea"), {0, 0, 255}},
        {QStringLiteral("1 - Espacios"), {0, 200, 200}},
        {QStringLiteral("2 - Pausa corta"), {0, 150, 0}},
        {QStringLiteral("3 - Pausa larga"), {255, 0, 0}},
        {QStringLiteral("4 - Barrido izq."), {0, 150, 0}},
        {QStringLiteral("5 - Sale x der."), {255, 150, 0}},
        {QStringLiteral("6 - Sale x abajo"), {255, 150, 0}},
        {QStringLiteral("7 - Detenido"), {0, 150, 0}},
        {QStringLiteral("8 - Desaparece"), {0, 150, 0}},
        {QStringLiteral("9 - Apagado"), {255, 0, 255}},
        {QStringLiteral("A - Separa Msj."), {0, 150, 0}},
    };
    return list;
}

QString codigoEfecto(const Efecto &efecto)
{
    return QLatin1Char('<') + efecto.entrada.at(0) + QLatin1Char('>');
}

bool esCodigoEfecto(QStringView text, qsizetype i)
{
    return i >= 0 && i + 2 < text.size() && text[i] == QLatin1Char('<') &&
           text[i + 2] == QLatin1Char('>');
}

int unidadesEfecto(QChar letra)
{
    return letra == QLatin1Char('9') ? 2 : 1;
}

Rgb colorEfecto(QChar letra)
{
    for (const auto &efecto : efectos()) {
        if (efecto.entrada.at(0) == letra)
            return efecto.color;
    }
    return {0, 150, 0};
}

QString InsertarEfecto(const QString &code, const QString &text, qsizetype position)
{
    const qsizetype at = std::clamp<qsizetype>(position, 0, text.size());
    return text.left(at) + code + text.mid(at);
}

QString aSaltosMensaje(const QString &editorText)
{
    QString text = editorText;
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
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

} // namespace message
