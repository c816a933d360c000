#include "servidor/core/Pagina.h"

#include <QtGlobal>

// Q_INIT_RESOURCE names a function of the global namespace.
static void registrarPagina()
{
    Q_INIT_RESOURCE(pagina);
}

namespace servidor
{

void prepararPagina()
{
    static const bool hecho = (registrarPagina(), true);
    Q_UNUSED(hecho);
}

} // namespace servidor
