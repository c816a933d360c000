#pragma once

#include "glyph/core/GlyphGrid.h"

#include <QMimeData>
#include <QObject>

#include <memory>

namespace glyph
{

/// The drawing Glifora edits: the `GlyphGrid` of the editor's 70 dots and what it is measured
/// against on closing. The window's check boxes show it and change it through the operations
/// below; every change of the grid is announced by `cambiado`, whoever made it.
class Dibujo : public QObject
{
    Q_OBJECT
public:
    /// One of the transforms of GlyphGrid.h, such as desplazarArriba or invertir.
    using Transformacion = GlyphGrid (*)(const GlyphGrid &);

    explicit Dibujo(QObject *parent = nullptr);

    const GlyphGrid &grid() const { return m_grid; }
    /// Replaces the whole drawing.
    void setGrid(const GlyphGrid &grid);
    /// One cell on or off: a click, or a stroke of the mouse passing it.
    void set(int r, int c, bool on);
    /// Every cell to `valor`: 0 turns the grid off (Borrar), any other value on (Llenar).
    void cambiar(qint16 valor);
    void transformar(Transformacion transformacion);

    /// The ten column values "Grabar" stores.
    shared::Glifo glifo() const { return glifoDeGrilla(m_grid); }
    /// Shows a glyph read from the font file, which is what the drawing is measured against
    /// from then on.
    void leer(const shared::Glifo &glifo);
    /// Takes the drawing as the one the font file holds: it was just stored.
    void alDia();
    /// Whether closing would lose something: the drawing differs from the one last read or
    /// stored (blank at start), and is not blank, which is no drawing at all. Changes undone
    /// back to that drawing lose nothing. Making a new font file stores nothing, so it leaves
    /// the measure as it was.
    bool sinGrabar() const;

    /// What "Copiar" puts on the clipboard: the drawing as the text of a font's source, headed
    /// by `caracter` when there is one, and its ten column values for an exact paste.
    std::unique_ptr<QMimeData> copia(const QString &caracter) const;
    /// "Pegar": the drawing on the clipboard replaces this one, from row 1 and column 1; its
    /// exact copy is taken first, else its text. Returns why nothing was pasted, as a sentence
    /// for the user, when the clipboard holds no drawing that fits; empty when it was pasted.
    QString pegar(const QMimeData *datos);

Q_SIGNALS:
    void cambiado();

private:
    GlyphGrid m_grid;
    GlyphGrid m_grabado; ///< the drawing last read or stored
};

} // namespace glyph
