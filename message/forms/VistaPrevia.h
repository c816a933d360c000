#pragma once

#include "shared/render/DibujoCartel.h"
#include "sign/core/Plan.h"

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

    /// Shows the bytes of `plan`; each cell says what it stands for when pointed at.
    void mostrar(const sign::Plan &plan);
    /// Brings cell `celda` into view.
    void verCelda(qsizetype celda);
    const QByteArray &datos() const { return m_plan.bytes; }
    const sign::Plan &plan() const { return m_plan; }
    /// What the cell at `x` of the drawing stands for; empty outside the cells.
    QString etiqueta(int x) const;
    /// The size of the dots: as large as the height of the view allows, never smaller than
    /// the drawing's own.
    shared::EstiloPuntos estilo() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void ajustarLienzo();

    class Lienzo;
    class Barra;
    Lienzo *m_lienzo;
    sign::Plan m_plan;
};

} // namespace message
