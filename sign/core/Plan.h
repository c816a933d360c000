#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <span>

/// A recording worked out before anything is sent: every byte it sends, in order, grouped in
/// the units that make it (a character, a space, an effect code, a turnero digit...), and the
/// log lines that frame them. Whatever shows a recording (the preview, the picture of a
/// message, a test) reads the same plan that the recorder sends.
namespace sign
{

/// How the bytes of a unit go out, and what the log says when one goes unanswered.
enum class ClaseUnidad : quint8 {
    /// A character's glyph columns, stopping at the first unanswered one, then its separation
    /// columns, every one sent; one log line when the unit fails.
    Caracter,
    /// A space's blank columns: every one sent, each unanswered one logged.
    Espacio,
    /// An effect code's commands, stopping at the first unanswered one; one log line.
    Efecto,
    /// A turnero digit's columns: every one sent, only the last one's answer counts.
    Digito,
    /// Bytes of the recording's own framing (a paragraph end, a turnero number's end),
    /// stopping at the first unanswered one, with no line of their own.
    Control,
};

struct Unidad {
    ClaseUnidad clase = ClaseUnidad::Caracter;
    char16_t caracter = 0; ///< the character, the effect's letter or the digit
    qint32 posicion = 0;   ///< its place in its text, from 1 (the "<" of a code); 0 outside one
    qint32 fin = 0;        ///< the place of its last character (the ">" of a code)
    qint32 desde = 0;      ///< its first byte in Plan::bytes
    qint16 columnas = 0;   ///< bytes of its own: glyph columns, blank columns, commands
    qint16 separacion = 0; ///< blank columns that follow a glyph
    /// Percent of its text recorded once it is sent; -1 when it moves no progress.
    qint16 progreso = -1;

    qint32 total() const { return columnas + separacion; }
    qint32 hasta() const { return desde + total(); }
    friend bool operator==(const Unidad &, const Unidad &) = default;
};

/// A run of units under one log line, such as a paragraph of a total recording.
struct Tramo {
    QString encabezado; ///< written on a new line before its units; none when empty
    QString logrado;    ///< appended to that line when every byte went and every echo matched
    /// What its units are, as the status window names it beside the progress label that counts
    /// them ("Párrafo 2 de 6", "Selección"); none when empty.
    QString parte;
    qint32 primera = 0; ///< its units are unidades[primera] to unidades[ultima - 1]
    qint32 ultima = 0;
    friend bool operator==(const Tramo &, const Tramo &) = default;
};

/// How the sign is recognised and started before the data go out.
enum class Arranque : quint8 {
    ConReintentos, ///< with three attempts and settling pauses (messages and texts)
    UnIntento,     ///< a single attempt (the turnero numbers)
};

/// How the progress of the units is shown.
enum class FormaProgreso : quint8 {
    Porcentaje, ///< "Grabando: N% completado" after every unit that moves it
    Numero,     ///< "Grabando: NN% completado." after each turnero number that went well
};

struct Plan {
    Arranque arranque = Arranque::ConReintentos;
    FormaProgreso formaProgreso = FormaProgreso::Porcentaje;
    QList<Tramo> tramos;
    QList<Unidad> unidades;
    QByteArray bytes; ///< every byte sent when every exchange goes well, in order

    /// The bytes of one unit, separation included.
    QByteArrayView de(const Unidad &u) const
    {
        return QByteArrayView(bytes).sliced(u.desde, u.total());
    }
    /// Index of the unit that cell (byte index) `celda` belongs to; -1 when none.
    qsizetype unidadDeCelda(qsizetype celda) const;
    /// Index of the first unit whose text ends after `posicion` characters; unidades.size()
    /// when none.
    qsizetype unidadTrasPosicion(qsizetype posicion) const;

    /// Opens a run under `encabezado`, named `parte`; the units added next belong to it.
    void abrirTramo(const QString &encabezado, const QString &logrado = {},
                    const QString &parte = {});
    /// Adds a unit whose bytes are `propios` followed by `separacion` blank columns, to the
    /// run opened last.
    Unidad &agregar(ClaseUnidad clase, char16_t caracter, QByteArrayView propios,
                    int separacion = 0);

    class Lote;

    friend bool operator==(const Plan &, const Plan &) = default;
};

/// Many units added in a row, as agregar adds them, at a fraction of the cost: the units and
/// the bytes are written in place into room made ahead, which the lote gives back when it
/// ends. A text of thousands of characters is planned again at every keystroke of the
/// preview. While a lote is open its plan is not to be read, and the unit agregar returns
/// stays valid only until the next one.
class Plan::Lote
{
public:
    /// Room is made for `unidades` units and `bytes` bytes; more is made when they run out.
    Lote(Plan &plan, qsizetype unidades, qsizetype bytes);
    ~Lote();
    Lote(const Lote &) = delete;
    Lote &operator=(const Lote &) = delete;

    Unidad &agregar(ClaseUnidad clase, char16_t caracter, QByteArrayView propios,
                    int separacion = 0);

private:
    Plan &m_plan;
    qsizetype m_primera;  ///< units the plan had before
    qsizetype m_unidades; ///< units written
    qsizetype m_bytes;    ///< bytes written
};

/// The columns a glyph sends: columns 1 to its last one that is not 0, each limited to the
/// seven rows, a column with no dot as BlankColumn. Nothing for a glyph with no column set.
QByteArray columnasGlifo(std::span<const qint16> columnas);

} // namespace sign
