/*
 * A widget that shows a fixed number of sign columns. It is either fixed at the drawing size of
 * its own style or, when adjustable, stretches across the width with its height tied to it. In
 * that case it picks a style that fits its current size through estiloQueCabe at paint time and
 * centres the drawing.
 */
#include "shared/forms/PantallaCartel.h"

#include "sign/core/Lenguaje.h"

#include <QPainter>

#include <algorithm>

namespace shared
{

PantallaCartel::PantallaCartel(int ancho, QWidget *parent) : QWidget(parent)
{
    setAncho(ancho);
}

void PantallaCartel::setAncho(int ancho)
{
    // At least one column, all blank, whatever width is asked.
    m_columnas = QByteArray(std::max(ancho, 1), char(sign::byte::BlankColumn));
    m_estilo = estiloPantalla(ancho);
    // Reapplies the current sizing mode so a fixed size follows the new column count.
    setAjustable(m_ajustable);
}

void PantallaCartel::setAjustable(bool ajustable)
{
    m_ajustable = ajustable;
    if (ajustable) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        QSizePolicy politica(QSizePolicy::Expanding, QSizePolicy::Preferred);
        politica.setHeightForWidth(true);
        setSizePolicy(politica);
        updateGeometry();
    } else {
        setFixedSize(tamanoDibujo(m_columnas.size(), m_estilo));
    }
    update();
}

void PantallaCartel::mostrar(const QByteArray &columnas)
{
    // Data shorter than the face is padded with blank columns; anything beyond it is ignored.
    for (qsizetype i = 0; i < m_columnas.size(); ++i)
        m_columnas[i] = i < columnas.size() ? columnas[i] : char(sign::byte::BlankColumn);
    update();
}

QSize PantallaCartel::sizeHint() const
{
    return tamanoDibujo(m_columnas.size(), m_estilo);
}

QSize PantallaCartel::minimumSizeHint() const
{
    return m_ajustable ? tamanoDibujo(m_columnas.size(), estiloPantallaMinimo()) : sizeHint();
}

int PantallaCartel::heightForWidth(int ancho) const
{
    const int n = int(m_columnas.size());
    // An effectively unlimited height leaves the width alone to decide the style.
    return tamanoDibujo(n, estiloQueCabe(n, QSize(ancho, QWIDGETSIZE_MAX / 2))).height();
}

EstiloPuntos PantallaCartel::estiloMostrado() const
{
    return m_ajustable ? estiloQueCabe(int(m_columnas.size()), size()) : m_estilo;
}

void PantallaCartel::paintEvent(QPaintEvent *)
{
    QPainter pintor(this);
    // Centred: an adjustable face may be given more room than its dots take.
    const EstiloPuntos estilo = estiloMostrado();
    const QSize dibujo = tamanoDibujo(m_columnas.size(), estilo);
    pintor.translate((width() - dibujo.width()) / 2, (height() - dibujo.height()) / 2);
    pintarPantalla(pintor, m_columnas, estilo);
}

} // namespace shared
