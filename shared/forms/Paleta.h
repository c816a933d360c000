#pragma once

#include <QColor>
#include <QPalette>
#include <QProxyStyle>

namespace shared
{

/// Whether `paleta` is a dark desktop theme: light text on a dark window.
bool paletaOscura(const QPalette &paleta);

/// A colour the programs draw text or marks with, readable on `paleta`'s base. In a light
/// palette it is `color` exactly; in a dark one, a colour of the same hue made light enough to
/// stand out on the dark base (black becomes the palette's own text colour).
QColor colorLegible(const QColor &color, const QPalette &paleta);

/// The same for a background behind text: in a dark palette, a dark shade of the same hue.
QColor fondoLegible(const QColor &color, const QPalette &paleta);

/// The programs' style: Fusion, whose check box squares nearly vanish on a dark palette (their
/// edge is the window's colour a little darker). In a dark palette each square gets an edge
/// between the window's colour and its text's, fainter when the box is out of use; in a light
/// palette it is Fusion's own.
class EstiloLegible : public QProxyStyle
{
public:
    EstiloLegible();
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    /// The edge of a check box's square on `paleta`, in use or not.
    static QColor bordeCasilla(const QPalette &paleta, bool habilitada);
};

} // namespace shared
