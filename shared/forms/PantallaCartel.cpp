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
    m_columnas = QByteArray(std::max(ancho, 1), char(sign::byte::BlankColumn));
    m_estilo = estiloPantalla(ancho);
    setAjustable(m_ajustable);
}

void PantallaCartel::setAjustable(bool ajustable)
{
    m_ajustable = ajustable;
    if (m_ajustable) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        QSizePolicy politica(QSizePolicy::Expanding, QSizePolicy::Preferred);
        politica.setHeightForWidth(true);
        setSizePolicy(politica);
    } else {
        setFixedSize(tamanoDibujo(m_columnas.size(), m_estilo));
    }
    updateGeometry();
    update();
}

EstiloPuntos PantallaCartel::estilo() const
{
    return m_ajustable ? estiloQueCabe(int(m_columnas.size()), size()) : m_estilo;
}

void PantallaCartel::mostrar(const QByteArray &columnas)
{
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
    return m_ajustable ? tamanoDibujo(m_columnas.size(), estiloConPaso(2)) : sizeHint();
}

int PantallaCartel::heightForWidth(int ancho) const
{
    return tamanoDibujo(m_columnas.size(),
                        estiloQueCabe(int(m_columnas.size()), QSize(ancho, QWIDGETSIZE_MAX)))
        .height();
}

void PantallaCartel::paintEvent(QPaintEvent *)
{
    QPainter pintor(this);
    const EstiloPuntos dibujo = estilo();
    const QSize tamano = tamanoDibujo(m_columnas.size(), dibujo);
    pintor.translate((width() - tamano.width()) / 2, (height() - tamano.height()) / 2);
    pintarPantalla(pintor, m_columnas, dibujo);
}

} // namespace shared
