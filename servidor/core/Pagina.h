#pragma once

namespace servidor
{

/// Makes the page's files (pagina/pagina.qrc: index.html, pagina.css, pagina.js) readable as
/// ":/pagina/...". Once is enough; more calls do nothing.
void prepararPagina();

} // namespace servidor
