// CartelVirtual's command line on arbitrary argument lists: the input is the arguments after
// the program name, each ended by a NUL as in a process's argv. The target works in a folder of
// its own, with a folder `carpeta`, a memory `memoria.json` and a file that is no memory,
// `mala.json`; an argument list that names a path outside that folder is skipped, so that a run
// never reads the machine's own files (a device can block or never end).
#include "fuzz/Comprobar.h"

#include "tools/cartel/core/Memoria.h"
#include "tools/cartel/core/Opciones.h"

#include <QDir>
#include <QFileInfo>

namespace
{

void prepararCarpeta()
{
    static const bool hecho = [] {
        const QDir dir(fuzz::carpeta().path());
        if (!dir.mkpath(QStringLiteral("carpeta")) || !QDir::setCurrent(dir.path()))
            fuzz::fallo("no se pudo preparar la carpeta de trabajo", __FILE__, __LINE__);
        fuzz::escribir(QStringLiteral("memoria.json"),
                       R"({"completa": false, "datos": [1, 127, 128, 201, 209, 200, 201]})");
        fuzz::escribir(QStringLiteral("mala.json"), R"({"datos": [1, 256]})");
        return true;
    }();
    (void)hecho;
}

/// Whether an argument may name a path outside the working folder: an absolute path, as the
/// whole argument or after an '=', or a step up.
bool saleDeLaCarpeta(const QString &argumento)
{
    return argumento.startsWith(QLatin1Char('/')) || argumento.contains(QLatin1String("=/")) ||
           argumento.contains(QLatin1String("..")) || argumento.startsWith(QLatin1Char('~'));
}

bool esNumeroDeByte(qint64 k)
{
    return k >= 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    prepararCarpeta();
    QStringList argumentos{QStringLiteral("CartelVirtual")};
    const QByteArray bytes = fuzz::bytes(data, size);
    if (!bytes.isEmpty()) {
        const QByteArray sinFinal = bytes.endsWith('\0') ? bytes.chopped(1) : bytes;
        for (const QByteArray &argumento : sinFinal.split('\0'))
            argumentos << QString::fromUtf8(argumento);
    }
    for (const QString &argumento : argumentos) {
        if (saleDeLaCarpeta(argumento))
            return -1;
    }

    const cartel::Analisis analisis = cartel::analizarOpciones(argumentos);
    switch (analisis.resultado) {
    case cartel::Analisis::Error:
        COMPROBAR(!analisis.error.isEmpty());
        return 0;
    case cartel::Analisis::Ayuda:
        return 0;
    case cartel::Analisis::Seguir:
        break;
    }
    const cartel::Opciones &o = analisis.opciones;
    COMPROBAR(QFileInfo(o.carpeta).isDir());
    COMPROBAR(o.puerto >= 0 && o.puerto <= 255);
    COMPROBAR(o.ancho >= 8 && o.ancho <= 256);
    COMPROBAR(o.fallas.modelo >= 0 && o.fallas.modelo <= 255);
    COMPROBAR(esNumeroDeByte(o.fallas.mudoDesde) && esNumeroDeByte(o.fallas.sinRespuesta) &&
              esNumeroDeByte(o.fallas.ecoErroneo) && esNumeroDeByte(o.fallas.cortarEn) &&
              esNumeroDeByte(o.fallas.caidaEn));
    COMPROBAR(o.fallas.ruido >= 0);
    COMPROBAR(o.demora >= 0 && o.demora <= 60000 && o.vuelveTras >= 0 && o.vuelveTras <= 60000);
    for (const QString *salida : {&o.memoria, &o.imagen, &o.tiempos}) {
        if (!salida->isEmpty())
            COMPROBAR(QFileInfo(*salida).absoluteDir().exists() && !QFileInfo(*salida).isDir());
    }
    if (o.cargar.isEmpty()) {
        COMPROBAR(o.cargados.isEmpty());
    } else {
        // What the sign starts with is what the memory file holds.
        QByteArray datos;
        bool completa = false;
        COMPROBAR(cartel::leerMemoriaJson(o.cargar, datos, completa, nullptr));
        COMPROBAR(o.cargados == datos && o.cargadosCompleta == completa);
    }
    return 0;
}
