#pragma once

#include "shared/render/DibujoPantalla.h"

#include <QByteArray>
#include <QWidget>

namespace shared
{

/// The sign's face: one still of a display `ancho` columns wide, painted as pintarPantalla
/// paints it. The virtual sign plays its memory on it, and Pasacor a message.
class PantallaCartel : public QWidget
{
    Q_OBJECT

public:
    explicit PantallaCartel(int ancho, QWidget *parent = nullptr);

    /// Shows `columnas`, the first at the left; columns beyond them stay dark.
    void mostrar(const QByteArray &columnas);
    const QByteArray &columnas() const { return m_columnas; }

    /// A display of another width, dark; the dots are sized for it (estiloPantalla).
    void setAncho(int ancho);
    int ancho() const { return int(m_columnas.size()); }

    /// Whether the face takes the room its layout gives it: the largest dots that fit,
    /// centred in it. Otherwise it keeps the size of its dots (the default).
    void setAjustable(bool ajustable);

    /// The size of its dots; an adjustable face can be as small as its smallest dots.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    /// An adjustable face is as high as its dots at a width need: no higher.
    bool hasHeightForWidth() const override { return m_ajustable; }
    int heightForWidth(int ancho) const override;
    /// The dots as painted now.
    EstiloPuntos estiloMostrado() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    EstiloPuntos m_estilo;
    QByteArray m_columnas;
    bool m_ajustable = false;
};

} // namespace shared
