#pragma once

#include "message/core/mdlParrafos.h"
#include "sign/core/Plan.h"

#include <QString>

/// The recordings a message makes, worked out before anything is sent (see sign::Plan).
namespace message
{

namespace mdlArchivos
{
class MedidaFuente;
}

/// Adds to `plan` the units of `text` set in `font`, in order: a unit for every character,
/// space and effect code. A character the font lacks, or whose glyph is blank, sends nothing;
/// a space sends `spaceColumns` blank columns and no separation; an effect code its commands.
/// Each unit moves the progress to the share of `text` it ends.
void agregarTexto(sign::Plan &plan, const QString &text, const mdlArchivos::MedidaFuente &font,
                  int separation, int spaceColumns);

/// A text on its own, in one run without a heading: what a preview shows.
sign::Plan PlanTexto(const QString &text, const mdlArchivos::MedidaFuente &font, int separation,
                     int spaceColumns);
sign::Plan PlanTexto(const QString &text, const QString &fontPath, int separation,
                     int spaceColumns);

/// The total recording: every paragraph not marked to be ignored, each under its line
/// "Grabando párrafo i de n..." and followed by the paragraph end unless the paragraphs are
/// joined. Each font file is read once. Its bytes are what the sign holds afterwards.
sign::Plan planTotal(const Mensaje &mensaje, const QString &fontFolder);

/// The partial recording of the paragraph in the editor, `texto`, or of `seleccion` when it is
/// not empty; nothing follows it.
sign::Plan planParcial(const QString &texto, const QString &seleccion, const QString &fontPath,
                       int separation, int spaceColumns);

} // namespace message
