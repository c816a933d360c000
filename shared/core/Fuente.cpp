/*
 * Reads a font file into decoded records, finds a character's record, and patches one record
 * before replacing the file. Failures are reported as FalloLectura and FalloEscritura values,
 * together with a Spanish reason text.
 */
#include "shared/core/Fuente.h"

#include "shared/core/Archivos.h"

#include <QFileInfo>

namespace shared
{

Fuente leerFuente(const QString &ruta)
{
    Fuente fuente;
    const auto bytes = leerArchivo(ruta, MaxBytesFuente, &fuente.fallo);
    if (!bytes)
        return fuente;
    // Integer division drops a trailing partial record: 50 bytes give 2 records of 24, and the
    // last 2 bytes go unused.
    const qsizetype enteros = bytes->size() / BytesRegistro;
    fuente.registros.reserve(enteros);
    for (qsizetype n = 0; n < enteros; ++n)
        fuente.registros.append(
            decodificarRegistro(QByteArrayView(*bytes).sliced(n * BytesRegistro, BytesRegistro)));
    return fuente;
}

Busqueda buscarRegistro(const Fuente &fuente, const QString &caracter)
{
    Busqueda busqueda;
    // A malformed record before the match blocks it through hallado(); one after it is never
    // reached, because the scan returns at the first match.
    for (qsizetype i = 0; i < fuente.registros.size(); ++i) {
        const auto &registro = fuente.registros[i];
        if (!registro) {
            if (busqueda.malformado == 0)
                busqueda.malformado = int(i + 1);
            continue;
        }
        if (!caracter.isEmpty() && registro->character == caracter) {
            busqueda.registro = int(i + 1);
            return busqueda;
        }
    }
    return busqueda;
}

const Glifo *buscarGlifo(const Fuente &fuente, const QString &caracter)
{
    const int n = buscarRegistro(fuente, caracter).hallado();
    return n != 0 ? &fuente.registros[n - 1]->columns : nullptr;
}

int BuscarCaracter(const QString &archivo, const QString &caracter)
{
    return buscarRegistro(leerFuente(archivo), caracter).hallado();
}

int ContarRegistros(const QString &archivo)
{
    // The number the next appended record takes: 2 whole records give 3, and a missing file gives
    // 1.
    return int(leerFuente(archivo).registros.size()) + 1;
}

FalloLectura chequearFuente(const QString &ruta)
{
    FalloLectura fallo = FalloLectura::Ninguno;
    const auto cabeza = leerArchivo(ruta, 2, &fallo);
    if (!cabeza)
        return fallo;
    // A file under two bytes, an empty one included, passes, since it has no length field to
    // check.
    if (cabeza->size() == 2 && largoCaracter(*cabeza) > 2)
        return FalloLectura::Malformado;
    return FalloLectura::Ninguno;
}

FalloEscritura escribirRegistro(const QString &ruta, int numero, const FontRecord &registro,
                                QString *motivo)
{
    const auto falla = [motivo](FalloEscritura fallo, const QString &porque) {
        if (motivo)
            *motivo = porque;
        return fallo;
    };
    const auto codificado = codificarRegistro(registro);
    if (!codificado)
        return falla(FalloEscritura::NoSeCodifica,
                     QStringLiteral("el carácter %1 no se puede guardar en un archivo de "
                                    "tipografías")
                         .arg(registro.character));
    const QFileInfo info(ruta);
    // Only a missing file or a link loop is refused here; other reading failures are left to
    // permisoEscritura and to the whole read below.
    if (const FalloLectura falta = probarLectura(ruta);
        falta == FalloLectura::NoExiste || falta == FalloLectura::Ciclo)
        return falla(FalloEscritura::Ilegible, motivoLectura(falta));
    if (const FalloEscritura permiso = permisoEscritura(ruta); permiso != FalloEscritura::Ninguno)
        return falla(permiso, motivoEscritura(permiso));
    // The whole file is written back, so it is read whole: a font is at most MaxRegistros
    // records and a partial one; anything longer is no font file.
    FalloLectura lectura = FalloLectura::Ninguno;
    // One partial record beyond MaxRegistros whole ones is allowed, so that an append can replace
    // it instead of refusing the file.
    auto bytes = leerArchivoEntero(ruta, MaxBytesFuente + BytesRegistro - 1, &lectura);
    if (!bytes)
        return falla(FalloEscritura::Ilegible,
                     lectura == FalloLectura::Grande
                         ? QStringLiteral("es más largo que un archivo de tipografías")
                         : motivoLectura(lectura));
    const qsizetype enteros = bytes->size() / BytesRegistro;
    // With 5 whole records, numbers 1 to 6 pass, and 6 appends. Lleno is returned without a
    // reason, so motivo is left untouched.
    if (numero < 1 || numero > MaxRegistros || numero > enteros + 1)
        return FalloEscritura::Lleno;
    if (numero == enteros + 1) {
        // A trailing partial record is dropped before appending, so the file stays a multiple of
        // 24 bytes.
        bytes->truncate(enteros * BytesRegistro);
        bytes->append(*codificado);
    } else {
        bytes->replace((numero - 1) * BytesRegistro, BytesRegistro, *codificado);
    }

    QString error;
    // guardarArchivo leaves the file whole on failure, and its reason is passed on with
    // NoSeEscribio.
    if (!guardarArchivo(info.canonicalFilePath(), *bytes, &error))
        return falla(FalloEscritura::NoSeEscribio, error);
    return FalloEscritura::Ninguno;
}

} // namespace shared
