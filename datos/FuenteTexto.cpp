/*
 * Turns a drawn font into font records and writes records back out as a font file. leerFuenteTexto
 * parses the text with the glyph reader and converts each drawing's grid into column values.
 * escribirFuente encodes every record before saving, so the two can be chained.
 */
#include "datos/FuenteTexto.h"

#include "glyph/core/TextoDibujo.h"
#include "shared/core/Archivos.h"
#include "shared/core/Fuente.h"

namespace datos
{

FuenteTexto leerFuenteTexto(const QString &texto)
{
    const glyph::LecturaDibujos lectura = glyph::leerDibujos(texto, glyph::FormaTexto::Fuente);
    // The reader's error and line are copied even when the loop below still adds drawings, so
    // callers check error before using glifos.
    FuenteTexto fuente{{}, lectura.error, lectura.linea};
    for (const glyph::DibujoLeido &dibujo : lectura.dibujos)
        fuente.glifos << shared::FontRecord{dibujo.caracter, glyph::glifoDeGrilla(dibujo.grid)};
    return fuente;
}

QString escribirFuente(const QString &ruta, const QList<shared::FontRecord> &glifos)
{
    // Each character as the font file's record writer encodes it, in order.
    QByteArray bytes;
    // All records are encoded in memory first, so a character that cannot be encoded leaves the
    // file at ruta untouched.
    for (const shared::FontRecord &glifo : glifos) {
        const auto registro = shared::codificarRegistro(glifo);
        if (!registro)
            return QStringLiteral("no se pudo escribir el carácter %1").arg(glifo.character);
        bytes += *registro;
    }
    QString motivo;
    if (!shared::guardarArchivo(ruta, bytes, &motivo))
        return QStringLiteral("no se puede escribir %1: %2").arg(ruta, motivo);
    return {};
}

} // namespace datos
