#include "tools/cartel/Imagen.h"

#include "shared/core/Archivos.h"
#include "shared/forms/DibujoCartel.h"

#include <QImageWriter>

namespace cartel
{

QList<int> comoEnteros(const QByteArray &datos)
{
    QList<int> lista;
    lista.reserve(datos.size());
    for (const char byte : datos)
        lista << int(quint8(byte));
    return lista;
}

bool guardarImagen(const QString &archivo, const QByteArray &datos, QString *error)
{
    QString motivo;
    const bool ok = shared::guardarArchivo(
        archivo,
        [&](QIODevice &salida) {
            QImageWriter escritor(&salida, "png");
            if (escritor.write(shared::dibujarCartel(comoEnteros(datos))))
                return true;
            motivo = escritor.errorString();
            return false;
        },
        error);
    if (!ok && error && !motivo.isEmpty())
        *error = motivo;
    return ok;
}

} // namespace cartel
