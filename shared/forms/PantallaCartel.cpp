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

EstiloPuntos PantallaCartel::estiloPara(int ancho)
{
    const int paso = std::clamp(1200 / std::max(ancho, 1), 4, 10);
    return {paso, paso * 4 / 5, paso - 2};
}

void PantallaCartel::setAncho(int ancho)
{
    m_columnas = QByteArray(std::max(ancho, 1), char(sign::byte::BlankColumn));
    m_estilo = estiloPara(ancho);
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
    pintor.fillRect(rect(), colorFondoCartel());
    pintarCartel(pintor, m_columnas, 0, m_columnas.size(), m_estilo.margen, m_estilo);
}

} // namespace shared
