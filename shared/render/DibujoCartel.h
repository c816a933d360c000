#pragma once

#include <QByteArrayView>
#include <QColor>
#include <QImage>
#include <QString>

class QPainter;

namespace shared
{

inline constexpr int FilasCartel = 7; ///< dots of one column of the sign

/// Sizes of a dot drawing, in pixels. Every data byte takes one cell `paso` wide.
struct EstiloPuntos {
    int paso = 6;   ///< distance between dot centres
    int punto = 4;  ///< diameter of a dot
    int margen = 4; ///< border around the dots
};

/// The colours of the sign face: lit and dark dots, the background.
QColor colorPuntoEncendido();
QColor colorPuntoApagado();
QColor colorFondoCartel();

/// The dots a column byte lights: bit `fila` set for each lit row, row 0 at the top (the blank
/// column lights none).
quint8 puntosDeColumna(quint8 byte);

/// The colour of the bar that stands for a command byte (an effect, the paragraph separator).
QColor colorComando(int byte);

/// Pixel size of the drawing of `celdas` data bytes.
QSize tamanoDibujo(qsizetype celdas, const EstiloPuntos &estilo = {});

/// Paints data bytes `desde` to `hasta` (exclusive) of `datos` with the first at x = `x0`:
/// a column as seven dots (row 1, bit 0, on top; a blank column all dark), a command as a bar
/// in its colour as high as the dots.
void pintarCartel(QPainter &pintor, QByteArrayView datos, qsizetype desde, qsizetype hasta, int x0,
                  const EstiloPuntos &estilo = {});

/// The whole drawing of `datos` as a picture: what a preview shows and what the sign holds.
QImage dibujarCartel(QByteArrayView datos, const EstiloPuntos &estilo = {});

/// Replaces `archivo` in one step with the drawing of `datos` (dibujarCartel) in the image
/// format `formato` as Qt's image writers name it ("png", "jpeg"): the picture Pasacor and the
/// command line save of a message and the virtual sign of what it received. A failure leaves
/// the old file whole; `motivo` then says why, in Spanish, to follow the file's name after a
/// colon.
bool guardarImagen(const QString &archivo, QByteArrayView datos, QString *motivo = nullptr,
                   const char *formato = "png");

} // namespace shared
