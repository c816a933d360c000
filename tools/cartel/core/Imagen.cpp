#include "tools/cartel/core/Imagen.h"

#include "shared/core/Archivos.h"
#include "shared/render/DibujoCartel.h"

#include <QFileDevice>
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
            // A write the disk refused is told by guardarArchivo, in Spanish; the encoder's own
            // failure only by the encoder.
            const auto *destino = qobject_cast<const QFileDevice *>(&salida);
            if (!destino || destino->error() == QFileDevice::NoError)
                motivo = escritor.errorString();
            return false;
        },
        error);
    if (!ok && error && !motivo.isEmpty())
        *error = motivo;
    return ok;
}

} // namespace cartel
