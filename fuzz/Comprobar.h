#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

/// What every fuzz target shares: the entry point libFuzzer calls and the replay driver calls
/// for each file of a corpus, a check that stops the run on a broken invariant, and a scratch
/// file for readers that only take a path.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace fuzz
{

[[noreturn]] inline void fallo(const char *condicion, const char *archivo, int linea)
{
    std::fprintf(stderr, "%s:%d: no se cumple: %s\n", archivo, linea, condicion);
    std::abort();
}

/// Stops the run (abort: libFuzzer keeps the input as a crash) when the condition is false.
#define COMPROBAR(condicion) ((condicion) ? void() : ::fuzz::fallo(#condicion, __FILE__, __LINE__))

inline QByteArray bytes(const std::uint8_t *data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

/// A folder of the target's own, made on first use and removed when the process ends.
inline const QTemporaryDir &carpeta()
{
    static const QTemporaryDir dir;
    if (!dir.isValid())
        fallo("no se pudo crear la carpeta temporal", __FILE__, __LINE__);
    return dir;
}

/// Writes `contenido` to the file `nombre` of the target's folder, replacing it, and gives its
/// path. The input is written once; every reader then opens the same file.
inline QString escribir(const QString &nombre, const QByteArray &contenido)
{
    const QString ruta = carpeta().filePath(nombre);
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        archivo.write(contenido) != contenido.size())
        fallo("no se pudo escribir la entrada en la carpeta temporal", __FILE__, __LINE__);
    return ruta;
}

} // namespace fuzz
