/*
 * Writes the sign's drawing of the data as PNG through shared::guardarArchivo, whose callback
 * encodes it straight into the output device.
 */
#include "tools/cartel/Imagen.h"

#include "shared/core/Archivos.h"
#include "shared/forms/DibujoCartel.h"

#include <QImageWriter>

namespace cartel
{

bool guardarImagen(const QString &archivo, const QByteArray &datos, QString *error)
{
    QString motivo;
    const bool ok = shared::guardarArchivo(
        archivo,
        [&](QIODevice &salida) {
            QImageWriter escritor(&salida, "png");
            if (escritor.write(shared::dibujarCartel(datos)))
                return true;
            motivo = escritor.errorString();
            return false;
        },
        error);
    // When the encoder gave a reason, it replaces the message guardarArchivo left in error; a null
    // error pointer gets nothing.
    if (!ok && error && !motivo.isEmpty())
        *error = motivo;
    return ok;
}

} // namespace cartel
