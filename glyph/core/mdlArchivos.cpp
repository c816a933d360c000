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

Creacion crearArchivo(const QString &carpeta, const QString &nombre)
{
    if (!shared::esNombreSimple(nombre))
        return Creacion::NoSePuede;
    const QString ruta = rutaArchivo(carpeta, nombre);
    if (shared::probeFile(ruta) == shared::FileAccess::Readable)
        return Creacion::YaExiste;
    QFile file(ruta);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return Creacion::NoSePuede;
    return Creacion::Creado;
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
