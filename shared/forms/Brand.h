#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace shared
{

/// Loads the reseller's logo (ayuda/Archivos/logo.jpg) into `imagen`, stretched to fill it.
/// When it cannot be loaded the image is hidden, so that it shows neither picture nor tooltip.
void CargarLogo(QLabel *imagen, const QString &carpetaTrabajo);

/// Loads the reseller's brand: the logo into `imagen` (as CargarLogo) and the brand text into
/// `texto`; the maker's web address, when marca.txt gives one, is the tooltip of both.
void cargarMarca(QLabel *imagen, QLabel *texto, const QString &carpetaTrabajo);

/// Asks the desktop to open a help page, relative to the working folder (for example
/// "ayuda/editor.html"): what "explorer ayuda\editor.html" does on Windows. The program does
/// not wait for the browser; a page that is missing or that nothing opens is reported with
/// its path.
void abrirAyuda(QWidget *parent, const QString &carpetaTrabajo, const QString &pagina);

} // namespace shared
