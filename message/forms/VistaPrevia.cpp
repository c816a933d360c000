#include "message/forms/VistaPrevia.h"

#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

namespace message
{

class VistaPrevia::Lienzo : public QWidget
{
public:
    Lienzo(const QList<int> &datos, const VistaPrevia &vista) : m_datos(datos), m_vista(vista) {}

protected:
    bool event(QEvent *event) override
    {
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
        const shared::EstiloPuntos estilo;
        const QRect zona = event->rect();
        const qsizetype desde = std::max(0, (zona.left() - estilo.margen) / estilo.paso);
        const qsizetype hasta = (zona.right() - estilo.margen) / estilo.paso + 1;
        pintarCartel(pintor, m_datos, desde, hasta, estilo.margen + int(desde) * estilo.paso,
                     estilo);
    }

private:
    const QList<int> &m_datos;
    const VistaPrevia &m_vista;
};

VistaPrevia::VistaPrevia(QWidget *parent)
    : QScrollArea(parent), m_lienzo(new Lienzo(m_datos, *this))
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

void VistaPrevia::mostrar(const QList<int> &datos, qsizetype desde, const QStringList &etiquetas)
{
    m_datos = datos;
    m_etiquetas = etiquetas;
    const QSize tamano = shared::tamanoDibujo(m_datos.size());
    m_lienzo->resize(std::max(tamano.width(), viewport()->width()), tamano.height());
    m_lienzo->update();
    if (desde >= 0) {
        const shared::EstiloPuntos estilo;
        ensureVisible(estilo.margen + int(desde) * estilo.paso, tamano.height() / 2,
                      4 * estilo.paso, 0);
    }
}

QString VistaPrevia::etiqueta(int x) const
{
    const shared::EstiloPuntos estilo;
    const int celda = x < estilo.margen ? -1 : (x - estilo.margen) / estilo.paso;
    return celda >= 0 && celda < m_etiquetas.size() ? m_etiquetas.at(celda) : QString();
}

} // namespace message
