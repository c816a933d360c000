#pragma once

#include "glyph/core/mdlArchivos.h"
#include "shared/core/FontRecord.h"

#include <QList>
#include <QString>
#include <QStringList>

/// Designs for the sign taken from a font file of the desktop, read through FreeType: bitmap
/// fonts (BDF, PCF, also gzip-compressed) and outline fonts (TrueType, OpenType).
namespace glyph::importacion
{

/// How an outline font is turned into dots; a bitmap font is taken dot for dot.
struct Opciones {
    /// A dot is lit where the rendered coverage reaches this percent (1 to 99).
    int umbral = 50;
    /// The capitals fill the seven rows (descenders and marks above them are cut), which gives
    /// letters that read on the sign; false: the font's ascent and descent together fill them,
    /// which keeps descenders and marks whole but leaves the capitals four or five rows high.
    bool mayusculas = true;
};

/// The design proposed for one character.
struct Propuesta {
    QString caracter;
    bool presente = false; ///< the font has a glyph for it
    shared::Glifo glifo{}; ///< the columns, left first, as Glifora stores them
    int ancho = 0;         ///< columns of the design before any cut
    bool cortado = false;  ///< it was wider than the grid and lost its columns past the tenth

    /// Whether the design lights no dot (the font lacks the character, or its glyph is blank or
    /// fell outside the seven rows).
    bool enBlanco() const;
    /// Whether it is worth storing: the font has it and it lights a dot. A design with no dot is
    /// never stored, so that it cannot replace a real one.
    bool guardable() const { return presente && !enBlanco(); }
};

/// A font file read for importing.
struct Tipografia {
    /// Why it could not be read: a sentence in Spanish that names the file; empty when it was
    /// read (and then there is a proposal for every character asked for).
    QString error;
    QString nombre;    ///< family and style, as the font names them
    bool mapa = false; ///< a bitmap font (its dots taken as they are)
    /// The pixel height used: a bitmap font's strike (the tallest of at most seven rows, else
    /// the smallest, cut on the baseline), or the size in pixels an outline font was rendered at.
    int alto = 0;
    QList<Propuesta> propuestas; ///< one for each character asked for, in that order
    /// What the user should know about the designs, each a sentence in Spanish: a bitmap font
    /// taller than the sign cut to seven of its rows (which ones), most designs left with one
    /// or two dots, an outline font fitted whole whose capitals come out 4 dots high or less.
    /// The window and the command line show them as they are.
    QStringList avisos;
};

/// Reads the font file `ruta` and proposes a design for each of `caracteres` (usually
/// mdlArchivos::caracteresEditables()). A bitmap font kept in a character set of its own
/// (ISO 8859-15, KOI8-R...) is looked up through that set, so that each character is found at
/// the font's code for it.
Tipografia importar(const QString &ruta, const QStringList &caracteres,
                    const Opciones &opciones = {});

/// How many of `elegidas` the font file `nombre` in `carpeta` already holds: the designs that
/// storing them replaces. Proposals that are not `guardable` do not count.
int existentes(const QString &carpeta, const QString &nombre, const QList<Propuesta> &elegidas);

/// What storing the chosen designs came to.
struct Guardado {
    /// Where it stopped, if it did.
    mdlArchivos::Resultado resultado = mdlArchivos::Resultado::Hecho;
    int guardados = 0; ///< designs written before it stopped (all of them when Hecho)
    QString caracter;  ///< the character it stopped at
    QString motivo;    ///< why, in Spanish, when the file could not be written
};

/// Stores `elegidas` in the font file `nombre` in `carpeta`, one after another in their order,
/// each with the records and order rules of Glifora's "Grabar": its own record when the file
/// holds the character, else a new one after the last. Stops at the first that fails.
/// Proposals that are not `guardable` are passed over: nothing is written for them.
Guardado guardar(const QString &carpeta, const QString &nombre, const QList<Propuesta> &elegidas);

} // namespace glyph::importacion
