// The virtual sign's memory file (json, as --memoria writes it and --cargar reads it) on
// arbitrary bytes. A memory that loads is written again as json and as text: the json loads
// back to the same data bytes and completeness, and both forms read the data into the same
// paragraphs.
#include "fuzz/ComprobarMemoria.h"

#include "shared/core/Archivos.h"
#include "tools/cartel/core/Memoria.h"
#include "tools/cartel/core/Protocolo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString ruta = fuzz::escribir(QStringLiteral("memoria.json"), fuzz::bytes(data, size));
    QByteArray datos;
    bool completa = false;
    QString error;
    if (!cartel::leerMemoriaJson(ruta, datos, completa, &error)) {
        COMPROBAR(!error.isEmpty());
        return 0;
    }

    cartel::Protocolo cartel;
    cartel.cargar(datos, completa);
    COMPROBAR(cartel.datos() == datos && cartel.completa() == completa);
    COMPROBAR(!cartel.grabando() && cartel.recibidos().isEmpty());

    const QString otra = fuzz::carpeta().filePath(QStringLiteral("otra.json"));
    COMPROBAR(cartel::guardarMemoria(otra, cartel::Formato::Json, cartel, &error));
    QByteArray releidos;
    bool releidaCompleta = !completa;
    COMPROBAR(cartel::leerMemoriaJson(otra, releidos, releidaCompleta, &error));
    COMPROBAR(releidos == datos && releidaCompleta == completa);

    fuzz::comprobarParrafos(datos, cartel::memoriaTexto(cartel));
    return 0;
}
