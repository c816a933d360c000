#pragma once

#include "shared/core/FontRecord.h"
#include "shared/core/Vigia.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace glyph
{

/// The characters of the work file at a glance: every character of the editor's list, in the
/// list's order, as a small dot drawing over its label. A character the file does not hold has
/// an empty cell and a grey label. A click on a cell chooses that character; it reads nothing. A
/// double-click chooses it and asks for it (the editor reads it).
/// The strip follows its file on disk: it reads it again whenever the file or its folder changes.
///
/// The strip shows designs that are in no file as well: the proposals of an import, with marks
/// for those cut to the grid's width and for the ones that are to be taken.
class TiraFuente : public QWidget
{
    Q_OBJECT
public:
    /// Cells in one row of the strip at its natural size, and at most; a tall strip has fewer
    /// and larger cells.
    static constexpr int CeldasPorFila = 13;

    explicit TiraFuente(QWidget *parent = nullptr);

    void setCaracteres(const QStringList &caracteres);
    /// Shows the font file at `ruta`; an empty path shows no file (every cell empty).
    void setArchivo(const QString &ruta);
    QString archivo() const { return m_ruta; }
    /// Reads the file again.
    void refrescar();

    /// Shows `glifos`, one for each character of the list (empty where there is none), instead
    /// of a file's; the strip then follows no file, and the marks below start blank.
    void setPropuestas(const QList<std::optional<shared::Glifo>> &glifos);
    /// Marks the characters whose design lost columns to the grid's width: a red corner.
    void setCortados(const QList<bool> &cortados);
    /// The characters to be taken: every other cell is dimmed. An empty list dims none.
    void setSeleccion(const QList<bool> &seleccion);
    bool cortado(int indice) const { return m_cortados.value(indice); }
    bool seleccionado(int indice) const { return m_seleccion.value(indice); }

    /// Marks the character at `indice` of the list as the chosen one (-1: none).
    void setElegido(int indice);
    int elegido() const { return m_elegido; }

    int cantidad() const { return int(m_caracteres.size()); }
    /// How many of the characters the file holds.
    int presentes() const;
    /// The glyph shown for the character at `indice`; empty when the file does not hold it.
    std::optional<shared::Glifo> glifo(int indice) const;
    /// Where the cell of the character at `indice` stands, in the strip's own coordinates.
    QRect celda(int indice) const;
    /// The character whose cell holds `punto`, or -1.
    int indiceEn(QPoint punto) const;

    QSize sizeHint() const override;

    // The strip's colours: dots of the sign on a dark ground.
    static QColor colorFondo();
    static QColor colorCelda();
    static QColor colorEncendido();
    static QColor colorApagado();
    static QColor colorEtiqueta();
    static QColor colorAusente();
    static QColor colorCortado();

Q_SIGNALS:
    /// The user clicked the cell of the character at `indice`.
    void caracterElegido(int indice);
    /// The user double-clicked the cell of the character at `indice` (after its click).
    void caracterPedido(int indice);
    /// The file was read again.
    void refrescada();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int filas(int columnas) const;
    int filas() const;
    void elegirColumnas();
    void vigilar();

    QStringList m_caracteres;
    QList<std::optional<shared::Glifo>> m_glifos;
    QString m_ruta;
    bool m_propuestas = false; ///< showing designs of no file
    QList<bool> m_cortados;
    QList<bool> m_seleccion;
    int m_elegido = -1;
    int m_columnas = CeldasPorFila;
    shared::Vigia m_vigia;
};

} // namespace glyph
