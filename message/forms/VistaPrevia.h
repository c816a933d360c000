#pragma once

#include "shared/forms/DibujoCartel.h"

#include <QList>
#include <QScrollArea>
#include <QStringList>

namespace message
{

/// The dots a paragraph lights on the sign, seven rows high, one cell per byte a recording
/// sends: glyph columns, dark columns, and each effect as a bar in its own colour. Scrolls
/// sideways when the text is longer than the window.
class VistaPrevia : public QScrollArea
{
    Q_OBJECT
public:
    explicit VistaPrevia(QWidget *parent = nullptr);

    /// Shows `datos`, the bytes of a recording; `desde` is the cell to bring into view.
    /// `etiquetas`, one for each cell or none, say what each cell stands for when pointed at.
    void mostrar(const QList<int> &datos, qsizetype desde = -1, const QStringList &etiquetas = {});
    const QList<int> &datos() const { return m_datos; }
    /// What the cell at `x` of the drawing stands for; empty outside the cells.
    QString etiqueta(int x) const;

private:
    class Lienzo;
    Lienzo *m_lienzo;
    QList<int> m_datos;
    QStringList m_etiquetas;
};

} // namespace message
