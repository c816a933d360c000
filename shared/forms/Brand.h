#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace shared {

/// Loads the reseller's logo (ayuda/Archivos/logo.jpg) into `imagen`, stretched to fill it.
/// When it cannot be loaded the image is hidden, so that it shows neither picture nor tooltip.
void CargarLogo(QLabel *imagen, const QString &carpetaTrabajo);

/// Asks the desktop to open a help page of the folder `ayuda` (for example "editor.html").
/// The program does not wait for it; a page that is missing or that no browser opens is
/// reported with its path.
void abrirAyuda(QWidget *parent, const QString &carpetaTrabajo, const QString &pagina);

} // namespace shared
