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
    setFixedSize(tamanoDibujo(m_columnas.size(), m_estilo));
    update();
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

void PantallaCartel::paintEvent(QPaintEvent *)
{
    QPainter pintor(this);
    pintarPantalla(pintor, m_columnas, m_estilo);
}

} // namespace shared
