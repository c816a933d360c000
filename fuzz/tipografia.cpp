// The desktop-font importer on arbitrary bytes: whatever FreeType makes of them, every
// character asked for gets one proposal, in order, whose columns hold only the sign's seven
// rows and stay within the grid, and a refused file says why. The bytes are written once to a
// scratch file, since the importer takes a path.
#include "fuzz/Comprobar.h"

#include "glyph/core/Importacion.h"
#include "glyph/core/mdlArchivos.h"

namespace
{

void comprobar(const glyph::importacion::Tipografia &t, const QStringList &caracteres)
{
    if (!t.error.isEmpty()) {
        COMPROBAR(t.propuestas.isEmpty() || t.propuestas.size() == caracteres.size());
        return;
    }
    COMPROBAR(t.propuestas.size() == caracteres.size());
    COMPROBAR(t.alto > 0);
    for (qsizetype i = 0; i < t.propuestas.size(); ++i) {
        const glyph::importacion::Propuesta &p = t.propuestas[i];
        COMPROBAR(p.caracter == caracteres[i]);
        COMPROBAR(p.ancho >= 0);
        COMPROBAR(p.cortado == (p.ancho > int(p.glifo.size())));
        for (const qint16 columna : p.glifo)
            COMPROBAR(columna >= 0 && columna <= 127);
        if (!p.presente)
            COMPROBAR(
                std::all_of(p.glifo.cbegin(), p.glifo.cend(), [](qint16 c) { return c == 0; }));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString ruta = fuzz::escribir(QStringLiteral("tipografia"), fuzz::bytes(data, size));
    const QStringList caracteres = glyph::mdlArchivos::caracteresEditables();
    comprobar(glyph::importacion::importar(ruta, caracteres), caracteres);
    comprobar(glyph::importacion::importar(ruta, caracteres, {20, true}), caracteres);
    return 0;
}
