#pragma once

#include "sign/core/Medidas.h"

#include <QList>
#include <QString>

/// The message as Pasacor edits it: up to 50 paragraphs, each with its text, font file,
/// separation and ignore flag, plus the width of a space and the joined flag, and how much of
/// the sign's memory it fills.
namespace message
{

inline constexpr int MaxParagraphs = 50;
inline constexpr int DefaultSeparation = 1;
inline constexpr int MaxSeparation = 5;
inline constexpr int SignCapacity = 2046; ///< column units the sign holds
using sign::DefaultSpaceColumns;
using sign::MaxSpaceColumns;
using sign::MinSpaceColumns;
/// Counts are 16-bit in the message file; a count that would pass this is held at it.
inline constexpr int MaxCount = 32767;
inline const QString ParagraphEndMarker = QStringLiteral("fin_parrafo");

struct ParagraphRecord {
    int number = 0;
    QString fontFile;    ///< file name inside the font folder, empty until one is chosen
    QString text;        ///< line breaks as CR LF, effect codes embedded
    int columnCount = 0; ///< units counted when the paragraph was last stored
    bool ignore = false; ///< left out of the total recording and of the capacity total
    int separation = DefaultSeparation;

    friend bool operator==(const ParagraphRecord &, const ParagraphRecord &) = default;
};

/// A whole message: `paragraphs[k - 1]` is paragraph k.
struct Mensaje {
    int spaceColumns = DefaultSpaceColumns;
    int joined = 0; ///< 1: paragraphs recorded joined, without the separator unit
    QList<ParagraphRecord> paragraphs;

    friend bool operator==(const Mensaje &, const Mensaje &) = default;
};

/// A paragraph just added: empty, with the default separation.
ParagraphRecord nuevoParrafo(int number);

/// Column units of the message: each paragraph that is not ignored adds its stored count, and
/// one more for its separator unless the paragraphs are joined. Held at MaxCount.
int CapacidadOcupada(const QList<ParagraphRecord> &paragraphs, int joined);
/// The same sum without a ceiling: what a message of counts past MaxCount truly takes.
qint64 unidadesOcupadas(const QList<ParagraphRecord> &paragraphs, int joined);

/// What the capacity label shows for a total.
struct Capacidad {
    QString texto; ///< "Capacidad ocupada: N%" or "Capacidad excedida."
    bool excedida; ///< above SignCapacity: shown red and bold, the total recording refused
};
Capacidad capacidad(int total);
QString capacidadInicial(); ///< "Capacidad ocupada: 0%"

/// The columns a total leaves free on the sign, said in full: "1830 de 2046 columnas, quedan
/// 216", or past the capacity "2100 de 2046 columnas, sobran 54 columnas" (`excedida`); one
/// column is said in the singular ("queda 1", "sobra 1 columna").
Capacidad columnasLibres(qint64 total);

/// The paragraphs that take most of the sign, for a message past its capacity: "Los más
/// largos: párrafo 3 (900 columnas), párrafo 1 (850 columnas)", at most `cuantos`, the
/// largest first (on a tie, the first in the message); "El más largo: párrafo 1 (2100
/// columnas)" when only one counts. Ignored paragraphs and those that count nothing are left
/// out; empty when none is left.
QString parrafosMasLargos(const QList<ParagraphRecord> &paragraphs, int cuantos = 3);

/// The first words of a paragraph's text, to tell it from the others: effect codes left out,
/// line breaks and runs of spaces as one space; at most `maximo` characters, cut at a word with
/// "…" when it is longer. Empty for a text with nothing but codes and spaces.
QString primerasPalabras(const QString &text, int maximo = 40);

// Effect codes ("<", an effect letter, ">") and their table are the sign's: sign/core/Efectos.h.

/// The first `position` characters of `text`, then `code`, then the rest. A position outside
/// the text is held at its nearest end.
QString InsertarEfecto(const QString &code, const QString &text, qsizetype position);

/// Line breaks: the message keeps CR LF; an editor gives and takes LF.
QString aSaltosMensaje(const QString &editorText);
QString aSaltosEditor(const QString &messageText);

} // namespace message
