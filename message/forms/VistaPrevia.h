#pragma once

#include "DibujoCartel.h"

#include <QList>
#include <QScrollArea>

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
    void mostrar(const QList<int> &datos, qsizetype desde = -1);
    const QList<int> &datos() const { return m_datos; }

private:
    class Lienzo;
    Lienzo *m_lienzo;
    QList<int> m_datos;
};

} // namespace message
