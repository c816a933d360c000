#pragma once

#include <QString>

namespace shared
{

/// The reseller's brand files, relative to the working folder.
inline constexpr auto MarcaTexto = "./ayuda/Archivos/marca.txt";
inline constexpr auto MarcaLogo = "./ayuda/Archivos/logo.jpg";

struct Marca {
    QString texto; ///< first line of marca.txt
    QString sitio; ///< second line: the maker's web address, shown as the brand's tooltip
};

/// Reads marca.txt (Windows-1252) from `carpetaTrabajo`. Missing, empty or unreadable: both
/// fields empty.
Marca leerArchivoMarca(const QString &carpetaTrabajo);

/// The brand text: the first line of marca.txt without its line ending, or "".
QString LeerMarca(const QString &carpetaTrabajo);

} // namespace shared
