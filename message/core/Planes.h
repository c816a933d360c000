#pragma once

#include "message/core/mdlParrafos.h"
#include "sign/core/Plan.h"

#include <QString>

#include <limits>

/// The recordings a message makes, worked out before anything is sent (see sign::Plan).
namespace message
{

namespace mdlArchivos
{
class MedidaFuente;
}

/// How far agregarTexto went: the position in the text where it stopped (its size when every
/// unit went in) and the column units of what it added (effect codes count their units).
struct Agregado {
    qsizetype hasta = 0;
    qint64 unidades = 0;
};

/// Adds to `plan` the units of `text` set in `font`, in order: a unit for every character,
/// space and effect code. A character the font lacks, or whose glyph is blank, sends nothing;
/// a space sends `spaceColumns` blank columns and no separation; an effect code its commands.
/// Each unit moves the progress to the share of `text` it ends. It stops before the first unit
/// that would take what it added past `lugar` column units.
Agregado agregarTexto(sign::Plan &plan, const QString &text, const mdlArchivos::MedidaFuente &font,
                      int separation, int spaceColumns,
                      qint64 lugar = std::numeric_limits<qint64>::max());

/// A text on its own, in one run without a heading: what a preview shows.
sign::Plan PlanTexto(const QString &text, const mdlArchivos::MedidaFuente &font, int separation,
                     int spaceColumns);
sign::Plan PlanTexto(const QString &text, const QString &fontPath, int separation,
                     int spaceColumns);

/// The total recording: every paragraph not marked to be ignored, each under its line
/// "Grabando párrafo i de n..." and followed by the paragraph end unless the paragraphs are
/// joined. Each font file is read once. Its bytes are what the sign holds afterwards.
sign::Plan planTotal(const Mensaje &mensaje, const QString &fontFolder);

/// What the sign could not hold of a message, left out of its picture, its animation and its
/// display in motion.
struct Recorte {
    qint64 mostradas = 0; ///< column units shown
    qint64 columnas = 0;  ///< column units left out; 0 when the whole message is shown
    int desde = 0;        ///< the first paragraph (its number) with units left out
    int hasta = 0;        ///< the last one
    bool hubo() const { return columnas > 0; }
    friend bool operator==(const Recorte &, const Recorte &) = default;
};

/// The data bytes of the total recording as far as the sign holds them: its units in order
/// while their column units (as ContarColumnas and CapacidadOcupada count them) fit within
/// SignCapacity. The first unit that does not fit and every
/// one after it are left out, and `recorte` says how much; for a message that fits, planTotal's
/// bytes whole. The units left out are counted, never planned, so that a message far past the
/// capacity costs what one that fills the sign costs.
struct DatosQueCaben {
    QByteArray bytes;
    Recorte recorte;
};
DatosQueCaben datosQueCaben(const Mensaje &mensaje, const QString &fontFolder);

/// What the picture, the animation or the display in motion tells of a cut: "El mensaje
/// excede la capacidad del cartel (2046 columnas): se muestran las primeras 2044; quedan
/// fuera 37 columnas del párrafo 1." Empty when nothing was left out.
QString textoRecorte(const Recorte &recorte);

/// The partial recording of the paragraph in the editor, `texto`, or of `seleccion` when it is
/// not empty; nothing follows it.
sign::Plan planParcial(const QString &texto, const QString &seleccion, const QString &fontPath,
                       int separation, int spaceColumns);

} // namespace message
