#pragma once

#include "shared/render/DibujoPantalla.h"

#include <QByteArray>
#include <QWidget>

namespace shared
{

/// The sign's face: one still of a display `ancho` columns wide, painted as pintarPantalla
/// paints it. The virtual sign plays its memory on it, and Pasacor a message. Its size is fixed
/// by its dots (estiloPantalla), or, once ajustable, it follows the room its window gives it:
/// the largest dots that fit, the face centred.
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

    /// Whether the face grows and shrinks with the room it is given.
    void setAjustable(bool ajustable);
    /// The dot sizes it is painted with now.
    EstiloPuntos estilo() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_ajustable; }
    int heightForWidth(int ancho) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    EstiloPuntos m_estilo; ///< the dots of its own size
    QByteArray m_columnas;
    bool m_ajustable = false;
};

} // namespace shared
