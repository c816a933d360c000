/*
 * A horizontal scroll area that shows a plan's bytes as sign dots. The inner Lienzo paints only
 * the cells in the exposed rect and answers tooltips through etiqueta. Barra is the horizontal
 * bar, and it skips repaints while its handle looks the same. estilo scales the dots to the
 * viewport height, and ajustarLienzo sizes the canvas from it, so both mostrar and resizeEvent
 * call ajustarLienzo.
 */
#include "message/forms/VistaPrevia.h"

#include "message/core/Vista.h"

#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolTip>

namespace message
{

class VistaPrevia::Lienzo : public QWidget
{
public:
    explicit Lienzo(const VistaPrevia &vista) : m_vista(vista) {}

protected:
    bool event(QEvent *event) override
    {
        // Each tooltip event asks etiqueta for the cell under the pointer; an empty label hides
        // any tip shown, and returning true stops the default handling.
        if (event->type() == QEvent::ToolTip) {
            const auto *ayuda = static_cast<QHelpEvent *>(event);
            const QString texto = m_vista.etiqueta(ayuda->pos().x());
            if (texto.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(ayuda->globalPos(), texto, this);
            return true;
        }
        return QWidget::event(event);
    }

    void paintEvent(QPaintEvent *event) override
    {
        QPainter pintor(this);
        pintor.fillRect(rect(), shared::colorFondoCartel());
        // Only the cells in view are painted: a long paragraph has thousands.
        const shared::EstiloPuntos estilo = m_vista.estilo();
        const QRect zona = event->rect();
        // Example with margen 2, paso 6 and an exposed rect from x 20 to 49: desde is 3 and hasta
        // 8, and drawing starts at x 20.
        const qsizetype desde = std::max(0, (zona.left() - estilo.margen) / estilo.paso);
        const qsizetype hasta = (zona.right() - estilo.margen) / estilo.paso + 1;
        pintarCartel(pintor, m_vista.datos(), desde, hasta,
                     estilo.margen + int(desde) * estilo.paso, estilo);
    }

private:
    const VistaPrevia &m_vista;
};

// The preview's scroll bar: its range and value change at every keystroke of a long paragraph,
// by a cell or less, which mostly leaves the handle where it stood. The bar is painted again
// only when its handle moves; a bar takes longer to paint than the dots it scrolls.
class VistaPrevia::Barra : public QScrollBar
{
public:
    Barra() : QScrollBar(Qt::Horizontal) {}

protected:
    void sliderChange(SliderChange cambio) override
    {
        // A value or range change reaches QScrollBar, which repaints, only when the handle rect or
        // an end state differs from the last paint, or when the bar has not been painted since its
        // last resize.
        if ((cambio == SliderValueChange || cambio == SliderRangeChange) && m_pintada &&
            aspecto() == m_aspecto)
            return;
        QScrollBar::sliderChange(cambio);
    }
    void paintEvent(QPaintEvent *event) override
    {
        m_aspecto = aspecto();
        // The look is recorded at paint time, so later changes are compared with what is on
        // screen.
        m_pintada = true;
        QScrollBar::paintEvent(event);
    }
    void resizeEvent(QResizeEvent *event) override
    {
        // A resize moves the handle geometry, so the next change is let through to repaint.
        m_pintada = false;
        QScrollBar::resizeEvent(event);
    }

private:
    // What the bar shows: where its handle stands, and whether its arrows can move it.
    struct Aspecto {
        QRect asa;
        bool alPrincipio = false;
        bool alFinal = false;
        friend bool operator==(const Aspecto &, const Aspecto &) = default;
    };
    Aspecto aspecto() const
    {
        QStyleOptionSlider opcion;
        initStyleOption(&opcion);
        // The handle rect comes from the style, the same geometry the bar paints with; the two end
        // flags follow whether value sits at minimum or maximum.
        return {style()->subControlRect(QStyle::CC_ScrollBar, &opcion, QStyle::SC_ScrollBarSlider,
                                        this),
                value() == minimum(), value() == maximum()};
    }

    Aspecto m_aspecto;
    bool m_pintada = false;
};

VistaPrevia::VistaPrevia(QWidget *parent) : QScrollArea(parent), m_lienzo(new Lienzo(*this))
{
    // The scroll area takes ownership of the bar.
    setHorizontalScrollBar(new Barra);
    setWidget(m_lienzo);
    // Not resizable: the canvas keeps the width ajustarLienzo gives it, which is what lets it
    // scroll.
    setWidgetResizable(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The Dark role is recoloured to the sign's background, so the area around the canvas matches
    // it.
    setBackgroundRole(QPalette::Dark);
    QPalette fondo = palette();
    fondo.setColor(QPalette::Dark, shared::colorFondoCartel());
    setPalette(fondo);
    // An empty plan sizes the canvas from the start.
    mostrar(sign::Plan{});
}

void VistaPrevia::mostrar(const sign::Plan &plan)
{
    m_plan = plan;
    ajustarLienzo();
    m_lienzo->update();
}

shared::EstiloPuntos VistaPrevia::estilo() const
{
    shared::EstiloPuntos estilo;
    // Example: a viewport 100 high with margen 2 and 7 rows gives paso 13; if that beats the
    // default paso, the dot grows in the same proportion, otherwise the defaults stay.
    const int paso = (viewport()->height() - 2 * estilo.margen) / shared::FilasCartel;
    if (paso > estilo.paso) {
        estilo.punto = estilo.punto * paso / estilo.paso;
        estilo.paso = paso;
    }
    return estilo;
}

void VistaPrevia::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    ajustarLienzo();
}

void VistaPrevia::ajustarLienzo()
{
    const QSize tamano = shared::tamanoDibujo(datos().size(), estilo());
    // At least the viewport width, so a short paragraph still fills the view.
    m_lienzo->resize(std::max(tamano.width(), viewport()->width()), tamano.height());
}

void VistaPrevia::verCelda(qsizetype celda)
{
    const shared::EstiloPuntos estilo = this->estilo();
    // The x margin of four cells keeps some neighbours visible around the cell; y is the canvas
    // middle with no margin, as the vertical bar is off.
    ensureVisible(estilo.margen + int(celda) * estilo.paso, m_lienzo->height() / 2, 4 * estilo.paso,
                  0);
}

QString VistaPrevia::etiqueta(int x) const
{
    const shared::EstiloPuntos estilo = this->estilo();
    // An x left of the margin gives cell -1, which etiquetaCelda receives as is.
    const int celda = x < estilo.margen ? -1 : (x - estilo.margen) / estilo.paso;
    return message::etiquetaCelda(m_plan, celda);
}

} // namespace message
