#pragma once

#include <QString>

/// The links a virtual sign makes in a `puertos` folder, and the mark beside each that tells them
/// from the user's own: puertos/COM<n> points at the sign's pseudo-terminal, and
/// puertos/.COM<n>.cartel-virtual holds the sign's process id and that device, one a line.
namespace shared
{

/// The virtual sign's program, as the system names its process.
inline constexpr auto NombreCartelVirtual = "CartelVirtual";

/// The mark beside the link `enlace` (a path ending in COM<n>).
QString marcaDelEnlace(const QString &enlace);

/// Whether `enlace` is a virtual sign's link left behind: its mark names a process that is not
/// running, or one that is not a virtual sign (its number was given to another program since).
/// A link without a mark is the user's, never left behind, whatever it points at.
bool enlaceAbandonado(const QString &enlace);

} // namespace shared
