#include "glyph/core/mdlArchivos.h"

#include "shared/core/Archivos.h"

#include <QDir>
#include <QFile>

namespace glyph::mdlArchivos
{

QStringList caracteresEditables()
{
    QStringList list;
    auto range = [&list](char16_t from, char16_t to) {
        for (char16_t ch = from; ch <= to; ++ch)
            list << QString(QChar(ch));
    };
    range(u'a', u'n');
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
    if (nombre.size() < 4)
        return {nombre + QStringLiteral(".ffg"), {}};
    if (nombre.at(nombre.size() - 4) == u'.') {
        const QString extension = nombre.right(3);
        if (extension != ext)
            return {nombre, extension};
        return {nombre, {}};
    }
    return {nombre + QStringLiteral(".ffg"), {}};
}

QString rutaArchivo(const QString &carpeta, const QString &nombre)
{
    return carpeta + u'/' + nombre;
}

bool esDelNombre(Resultado resultado)
{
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
    switch (shared::probeFile(archivo)) {
    case shared::FileAccess::Readable:
        return Resultado::Hecho;
    case shared::FileAccess::Missing:
        return Resultado::NoExiste;
    case shared::FileAccess::Unreadable:
        break;
    }
    return Resultado::Inaccesible;
}

Resultado crearArchivo(const QString &carpeta, const QString &nombre)
{
    if (nombre.isEmpty())
        return Resultado::FaltaNombre;
    if (!shared::esNombreSimple(nombre))
        return Resultado::NoSePuedeCrear;
    const QString ruta = rutaArchivo(carpeta, nombre);
    if (ExisteArchivo(ruta) == Resultado::Hecho)
        return Resultado::YaExiste;
    switch (shared::permisoEscritura(ruta)) {
    case shared::Escritura::Permitida:
        break;
    case shared::Escritura::CarpetaSoloLectura:
    case shared::Escritura::SoloLectura:
        return Resultado::SoloLectura;
    case shared::Escritura::SinCarpeta:
    case shared::Escritura::NoEsArchivo:
        return Resultado::NoSePuedeCrear;
    }
    QFile file(ruta);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return Resultado::NoSePuedeCrear;
    return Resultado::Hecho;
}

namespace
{

/// The work file read whole after its existence check. A file that could be opened a moment
/// ago but not now is Inaccesible as well.
Resultado leerFuente(const QString &ruta, shared::FontFile &fuente)
{
    if (const Resultado existe = ExisteArchivo(ruta); existe != Resultado::Hecho)
        return existe;
    fuente = shared::readFontFile(ruta);
    return fuente.access() == shared::FileAccess::Readable ? Resultado::Hecho
                                                         : Resultado::Inaccesible;
}

} // namespace

PlanGrabar planGrabar(const QString &carpeta, const QString &nombre, const QString &caracter)
{
    PlanGrabar plan;
    if (nombre.isEmpty()) {
        plan.resultado = Resultado::FaltaArchivo;
        return plan;
    }
    plan.ruta = rutaArchivo(carpeta, nombre);
    shared::FontFile fuente;
    plan.resultado = leerFuente(plan.ruta, fuente);
    if (plan.resultado != Resultado::Hecho)
        return plan;
    if (caracter.isEmpty()) {
        plan.resultado = Resultado::FaltaCaracter;
        return plan;
    }
    plan.caracter = caracter;
    const shared::Lookup busqueda = shared::findCharacter(fuente, caracter);
    if (busqueda.malformed != 0) {
        // A record that cannot be read may be the character's own: neither appending nor
        // overwriting is safe.
        plan.resultado = Resultado::FormatoInadecuado;
        return plan;
    }
    plan.existente = busqueda.record != 0;
    // Where ContarRegistros appends: after the last whole record.
    plan.registro = plan.existente ? busqueda.record : int(fuente.records.size()) + 1;
    return plan;
}

Resultado grabar(const PlanGrabar &plan, const shared::Glyph &glifo, QString *motivo)
{
    if (plan.resultado != Resultado::Hecho)
        return plan.resultado;
    QString error;
    const shared::WriteResult escrito =
        shared::writeRecord(plan.ruta, plan.registro, {plan.caracter, glifo}, &error);
    if (escrito == shared::WriteResult::Unencodable)
        error = QStringLiteral("el carácter %1 no se puede guardar en un archivo de tipografías")
                    .arg(plan.caracter);
    if (motivo)
        *motivo = error;
    switch (escrito) {
    case shared::WriteResult::Written:
        return Resultado::Hecho;
    case shared::WriteResult::Full:
        return Resultado::Lleno;
    case shared::WriteResult::ReadOnly:
        return Resultado::SoloLectura;
    case shared::WriteResult::Unwritable:
    case shared::WriteResult::Failed:
    case shared::WriteResult::Unencodable:
        break;
    }
    return Resultado::NoSePuedeEscribir;
}

Lectura leerCaracter(const QString &carpeta, const QString &nombre, const QString &caracter)
{
    Lectura lectura;
    if (caracter.isEmpty()) {
        lectura.resultado = Resultado::FaltaCaracter;
        return lectura;
    }
    if (nombre.isEmpty()) {
        lectura.resultado = Resultado::FaltaArchivo;
        return lectura;
    }
    shared::FontFile fuente;
    lectura.resultado = leerFuente(rutaArchivo(carpeta, nombre), fuente);
    if (lectura.resultado != Resultado::Hecho)
        return lectura;
    const shared::Lookup busqueda = shared::findCharacter(fuente, caracter);
    if (busqueda.malformed != 0)
        lectura.resultado = Resultado::FormatoInadecuado;
    else if (busqueda.record == 0)
        lectura.resultado = Resultado::NoEstaElCaracter;
    else
        lectura.glifo = fuente.records[busqueda.record - 1]->columns;
    return lectura;
}

Chequeo chequearArchivo(const QString &ruta)
{
    switch (shared::checkFontFile(ruta)) {
    case shared::FontCheck::Valid:
        return Chequeo::Valido;
    case shared::FontCheck::Malformed:
        return Chequeo::Malformado;
    case shared::FontCheck::Missing:
    case shared::FontCheck::Unreadable:
        break;
    }
    return Chequeo::Ilegible;
}

QList<std::optional<shared::Glyph>> glifosDelArchivo(const QString &ruta,
                                                     const QStringList &caracteres)
{
    const shared::FontFile font = shared::readFontFile(ruta);
    QList<std::optional<shared::Glyph>> glifos;
    glifos.reserve(caracteres.size());
    for (const QString &caracter : caracteres) {
        if (const shared::Glyph *glifo = shared::findGlyph(font, caracter))
            glifos << *glifo;
        else
            glifos << std::nullopt;
    }
    return glifos;
}

} // namespace glyph::mdlArchivos
