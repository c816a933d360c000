#include "tools/cartel/Imagen.h"

#include "shared/forms/DibujoCartel.h"

#include <QImageWriter>
#include <QSaveFile>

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
    QSaveFile salida(archivo);
    if (salida.open(QIODevice::WriteOnly)) {
        QImageWriter escritor(&salida, "png");
        if (!escritor.write(shared::dibujarCartel(comoEnteros(datos)))) {
            if (error)
                *error = escritor.errorString();
            salida.cancelWriting();
            return false;
        }
        if (salida.commit())
            return true;
    }
    if (error)
        *error = salida.errorString();
    return false;
}

} // namespace cartel
