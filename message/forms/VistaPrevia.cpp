#include "VistaPrevia.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

namespace message
{

class VistaPrevia::Lienzo : public QWidget
{
public:
    explicit Lienzo(const QList<int> &datos) : m_datos(datos) {}

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter pintor(this);
        pintor.fillRect(rect(), shared::colorFondoCartel());
        // Only the cells in view are painted: a long paragraph has thousands.
        const shared::EstiloPuntos estilo;
        const QRect zona = event->rect();
        const qsizetype desde = std::max(0, (zona.left() - estilo.margen) / estilo.paso);
        const qsizetype hasta = (zona.right() - estilo.margen) / estilo.paso + 1;
        pintarCartel(pintor, m_datos, desde, hasta, estilo.margen + int(desde) * estilo.paso,
                     estilo);
    }

private:
    const QList<int> &m_datos;
};

VistaPrevia::VistaPrevia(QWidget *parent) : QScrollArea(parent), m_lienzo(new Lienzo(m_datos))
{
    setWidget(m_lienzo);
    setWidgetResizable(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setBackgroundRole(QPalette::Dark);
    QPalette fondo = palette();
    fondo.setColor(QPalette::Dark, shared::colorFondoCartel());
    setPalette(fondo);
    mostrar({});
}

void VistaPrevia::mostrar(const QList<int> &datos, qsizetype desde)
{
    m_datos = datos;
    const QSize tamano = shared::tamanoDibujo(m_datos.size());
    m_lienzo->resize(std::max(tamano.width(), viewport()->width()), tamano.height());
    m_lienzo->update();
    if (desde >= 0) {
        const shared::EstiloPuntos estilo;
        ensureVisible(estilo.margen + int(desde) * estilo.paso, tamano.height() / 2,
                      4 * estilo.paso, 0);
    }
}

} // namespace message
