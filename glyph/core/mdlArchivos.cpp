/*
 * Carries out the font editor's work-file operations on top of the shared font-file routines: it
 * builds the editable character list, completes a typed file name, and checks, creates, reads and
 * writes work files. Reading and storing share one path. rutaArchivo joins folder and name,
 * abrirFuente checks the file through ExisteArchivo and then loads it whole, and
 * shared::buscarRegistro finds the character's record. Storing takes two calls: planGrabar chooses
 * the record, then grabar writes it. Between them the window can ask before an existing record is
 * overwritten.
 */
#include "glyph/core/mdlArchivos.h"

#include "shared/core/Archivos.h"

#include <QDir>
#include <QFile>

namespace glyph::mdlArchivos
{

QStringList caracteresEditables()
{
    QStringList list;
    // Adds every character from `from` to `to`, both included, each as a one-character string, so
    // range(u'a', u'n') adds the 14 letters a through n.
    auto range = [&list](char16_t from, char16_t to) {
        for (char16_t ch = from; ch <= to; ++ch)
            list << QString(QChar(ch));
    };
    range(u'a', u'n');
    // ñ and Ñ are inserted by hand right after n and N because their code points do not follow n
    // and N, which keeps the list in Spanish alphabetical order.
    list << QStringLiteral("ñ");
    range(u'o', u'z');
    range(u'A', u'N');
    list << QStringLiteral("Ñ");
    range(u'O', u'Z');
    for (const QChar ch : QStringLiteral("áéíóúàèìòùâêîôûäëïöü"))
        list << QString(ch);
    range(u'0', u'9');
    for (const QChar ch : QStringLiteral(".,;:\"'¡!¿?<>#$%&/\\()[]{}=+-_*º|@€çÇ~^"))
        list << QString(ch);
    return list;
}

ReglaNombre aplicarReglaNombre(const QString &nombre)
{
    const QString ext = QStringLiteral("ffg");
    if (nombre.isEmpty())
        return {nombre, {}};
    // Any name of one to three characters gets ".ffg" without looking for a dot: "ab" becomes
    // "ab.ffg".
    if (nombre.size() < 4)
        return {nombre + QStringLiteral(".ffg"), {}};
    // A dot fourth from the end marks a three-character extension. In "logo.txt" the dot is at
    // index 4 of 8, so "txt" is refused and the name comes back unchanged, while "logo.ffg" passes
    // as it is. The comparison is case-sensitive, so "logo.FFG" is refused.
    if (nombre.at(nombre.size() - 4) == u'.') {
        const QString extension = nombre.right(3);
        if (extension != ext)
            return {nombre, extension};
        return {nombre, {}};
    }
    // No dot in that place: "logo" becomes "logo.ffg".
    return {nombre + QStringLiteral(".ffg"), {}};
}

QString rutaArchivo(const QString &carpeta, const QString &nombre)
{
    // Always joins with '/', which Qt accepts as a separator on every platform.
    return carpeta + u'/' + nombre;
}

bool esDelNombre(Resultado resultado)
{
    // Outcomes about the file or its name send the user back to the name field. Those about the
    // character, the file's contents or writing do not, and neither does SoloLectura.
    switch (resultado) {
    case Resultado::FaltaNombre:
    case Resultado::FaltaArchivo:
    case Resultado::NoExiste:
    case Resultado::Inaccesible:
    case Resultado::YaExiste:
    case Resultado::NoSePuedeCrear:
        return true;
    case Resultado::Hecho:
    case Resultado::FaltaCaracter:
    case Resultado::FormatoInadecuado:
    case Resultado::NoEstaElCaracter:
    case Resultado::Lleno:
    case Resultado::SoloLectura:
    case Resultado::NoSePuedeEscribir:
        break;
    }
    return false;
}

Resultado ExisteArchivo(const QString &archivo)
{
    // Only FalloLectura::NoExiste is told apart; every other reading failure is reported as
    // Inaccesible.
    const shared::FalloLectura fallo = shared::probarLectura(archivo);
    if (fallo == shared::FalloLectura::Ninguno)
        return Resultado::Hecho;
    return fallo == shared::FalloLectura::NoExiste ? Resultado::NoExiste : Resultado::Inaccesible;
}

Resultado crearArchivo(const QString &carpeta, const QString &nombre)
{
    if (nombre.isEmpty())
        return Resultado::FaltaNombre;
    // A name with a separator, "." or ".." is refused before any path is built, so the new file
    // can only land directly inside `carpeta`.
    if (!shared::esNombreSimple(nombre))
        return Resultado::NoSePuedeCrear;
    const QString ruta = rutaArchivo(carpeta, nombre);
    // A file that exists but cannot be read is not YaExiste; it goes on to the permission check
    // and the open below.
    if (ExisteArchivo(ruta) == Resultado::Hecho)
        return Resultado::YaExiste;
    if (const shared::FalloEscritura permiso = shared::permisoEscritura(ruta);
        permiso != shared::FalloEscritura::Ninguno)
        return shared::esSoloLectura(permiso) ? Resultado::SoloLectura : Resultado::NoSePuedeCrear;
    QFile file(ruta);
    // NewOnly makes the open fail instead of truncating when a file appeared at the path after the
    // checks above, so an existing file is never overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return Resultado::NoSePuedeCrear;
    return Resultado::Hecho;
}

namespace
{

/// The work file read whole after its existence check. A file that could be opened a moment
/// ago but not now is Inaccesible as well.
Resultado abrirFuente(const QString &ruta, shared::Fuente &fuente)
{
    if (const Resultado existe = ExisteArchivo(ruta); existe != Resultado::Hecho)
        return existe;
    fuente = shared::leerFuente(ruta);
    return fuente.fallo == shared::FalloLectura::Ninguno ? Resultado::Hecho
                                                         : Resultado::Inaccesible;
}

} // namespace

PlanGrabar planGrabar(const QString &carpeta, const QString &nombre, const QString &caracter)
{
    PlanGrabar plan;
    // The checks run in the order the window reports them: the name, then the file, then the
    // character. The caller sees only the first failure.
    if (nombre.isEmpty()) {
        plan.resultado = Resultado::FaltaArchivo;
        return plan;
    }
    plan.ruta = rutaArchivo(carpeta, nombre);
    shared::Fuente fuente;
    plan.resultado = abrirFuente(plan.ruta, fuente);
    if (plan.resultado != Resultado::Hecho)
        return plan;
    if (caracter.isEmpty()) {
        plan.resultado = Resultado::FaltaCaracter;
        return plan;
    }
    plan.caracter = caracter;
    const shared::Busqueda busqueda = shared::buscarRegistro(fuente, caracter);
    if (busqueda.malformado != 0) {
        // A record that cannot be read may be the character's own: neither appending nor
        // overwriting is safe.
        plan.resultado = Resultado::FormatoInadecuado;
        return plan;
    }
    // Record numbers count from 1, with 0 meaning not found (leerCaracter indexes
    // registros[registro - 1]). A file of 5 whole records without the character gets record 6.
    plan.existente = busqueda.registro != 0;
    // Where ContarRegistros appends: after the last whole record.
    plan.registro = plan.existente ? busqueda.registro : int(fuente.registros.size()) + 1;
    return plan;
}

Resultado grabar(const PlanGrabar &plan, const shared::Glifo &glifo, QString *motivo)
{
    // A plan that already failed comes back as its own result and nothing is written, so callers
    // may pass any plan straight in.
    if (plan.resultado != Resultado::Hecho)
        return plan.resultado;
    const shared::FalloEscritura fallo =
        shared::escribirRegistro(plan.ruta, plan.registro, {plan.caracter, glifo}, motivo);
    if (fallo == shared::FalloEscritura::Ninguno)
        return Resultado::Hecho;
    // Lleno is passed on as it is; any other failure becomes SoloLectura or NoSePuedeEscribir,
    // depending on whether it is a missing write permission.
    if (fallo == shared::FalloEscritura::Lleno)
        return Resultado::Lleno;
    return shared::esSoloLectura(fallo) ? Resultado::SoloLectura : Resultado::NoSePuedeEscribir;
}

Lectura leerCaracter(const QString &carpeta, const QString &nombre, const QString &caracter)
{
    Lectura lectura;
    // Leer checks the character before the name, the reverse of planGrabar's order.
    if (caracter.isEmpty()) {
        lectura.resultado = Resultado::FaltaCaracter;
        return lectura;
    }
    if (nombre.isEmpty()) {
        lectura.resultado = Resultado::FaltaArchivo;
        return lectura;
    }
    shared::Fuente fuente;
    lectura.resultado = abrirFuente(rutaArchivo(carpeta, nombre), fuente);
    if (lectura.resultado != Resultado::Hecho)
        return lectura;
    const shared::Busqueda busqueda = shared::buscarRegistro(fuente, caracter);
    // A malformed record reported by the search takes precedence over a match, so no glyph is
    // returned then.
    if (busqueda.malformado != 0)
        lectura.resultado = Resultado::FormatoInadecuado;
    else if (busqueda.registro == 0)
        lectura.resultado = Resultado::NoEstaElCaracter;
    else
        lectura.glifo = fuente.registros[busqueda.registro - 1]->columns;
    return lectura;
}

QList<std::optional<shared::Glifo>> glifosDelArchivo(const QString &ruta,
                                                     const QStringList &caracteres)
{
    // Unlike leerCaracter, no existence or read check comes first; the lookup runs on whatever
    // leerFuente returns.
    const shared::Fuente font = shared::leerFuente(ruta);
    QList<std::optional<shared::Glifo>> glifos;
    glifos.reserve(caracteres.size());
    // One entry for each requested character, in order, so index i of the result belongs to
    // caracteres[i].
    for (const QString &caracter : caracteres) {
        if (const shared::Glifo *glifo = shared::buscarGlifo(font, caracter))
            glifos << *glifo;
        else
            glifos << std::nullopt;
    }
    return glifos;
}

} // namespace glyph::mdlArchivos
