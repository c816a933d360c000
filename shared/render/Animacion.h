#pragma once

#include "shared/render/DibujoCartel.h"
#include "sign/core/Reproduccion.h"

#include <QList>
#include <QString>

namespace shared
{

/// The stills an animated picture of `cuadros` shows, with their times as the picture keeps
/// them: in hundredths of a second, each at least two (shorter ones are shown at a tenth by
/// the common viewers). A still too short for that gives way to the one after it, which takes
/// its time; a still the same as the one before adds its time to it. Each still ends within
/// 5 ms of when the player ends it, so the pass lasts as long as the player's.
QList<sign::Cuadro> cuadrosDeAnimacion(const QList<sign::Cuadro> &cuadros);

/// Replaces `archivo` in one step with an animated GIF of `cuadros` (one pass of the player,
/// played again and again): the stills of cuadrosDeAnimacion, each drawn as dibujarCartel
/// draws its columns. `error` says why it failed, in Spanish, to follow the file's name after
/// a colon; a failed write leaves the old file whole.
bool guardarAnimacion(const QString &archivo, const QList<sign::Cuadro> &cuadros, QString *error,
                      const EstiloPuntos &estilo = {});

} // namespace shared
