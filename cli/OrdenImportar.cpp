// importar: a new font file with the designs of a font of the desktop, as Glifora imports
// them.

#include "cli/Entorno.h"
#include "cli/LineaDeOrden.h"
#include "cli/Ordenes.h"
#include "cli/Pantalla.h"
#include "cli/Pedido.h"
#include "cli/Tanda.h"
#include "glyph/core/Importacion.h"
#include "glyph/core/mdlArchivos.h"
#include "shared/core/Archivos.h"

#include <QDir>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace cli
{

namespace
{

// Characters as the user reads them: «a», «b».
QString citados(const QStringList &caracteres)
{
    QStringList lista;
    for (const QString &c : caracteres)
        lista << QStringLiteral("«%1»").arg(c);
    return lista.join(QStringLiteral(", "));
}

} // namespace

// Reads the options and the two positionals (the desktop font, then the new font file), checks
// every option and the destination before any import, imports the chosen characters, encodes each
// storable design and writes the file, and returns Bien or Invalido.
int ordenImportar(const QStringList &argumentos)
{
    LineaDeOrden linea(
        QStringLiteral("importar"),
        {QCommandLineOption(QStringLiteral("umbral"), QString(), QStringLiteral("N")),
         QCommandLineOption(QStringLiteral("mayusculas")),
         QCommandLineOption(QStringLiteral("completa")),
         QCommandLineOption(QStringLiteral("solo"), QString(), QStringLiteral("CARACTERES")),
         QCommandLineOption(QStringLiteral("forzar"))});
    // A value from leer means the command already ended there, with that exit code.
    if (const auto fin = linea.leer(argumentos))
        return *fin;
    const auto pos = linea.posicionales(
        2, QStringLiteral("se necesitan la tipografía y el archivo de fuente que se crea."));
    if (!pos)
        return Invalido;
    glyph::importacion::Opciones opciones;
    // Accepts 1 to 99 and defaults to the value Opciones already holds; an empty result means the
    // error was already told.
    const auto umbral = linea.numero(QStringLiteral("umbral"), 1, 99, opciones.umbral);
    if (!umbral)
        return Invalido;
    opciones.umbral = *umbral;
    // The capitals fill the rows unless --completa asks for the whole letter.
    const bool completa = linea.tiene(QStringLiteral("completa"));
    // --mayusculas only restates the default, so it matters just for the clash with --completa.
    if (completa && linea.tiene(QStringLiteral("mayusculas")))
        return linea.errorDeUso(QStringLiteral("--mayusculas y --completa no van juntas."));
    opciones.mayusculas = !completa;

    // The characters: Glifora's list, or those of it given with --solo.
    const QStringList editables = glyph::mdlArchivos::caracteresEditables();
    QStringList caracteres = editables;
    if (linea.tiene(QStringLiteral("solo"))) {
        QStringList pedidos, ajenos;
        // toUcs4 walks code points, so a character outside the BMP counts as one; each goes to
        // pedidos or ajenos once, duplicates dropped.
        for (const char32_t c : linea.valor(QStringLiteral("solo")).toUcs4()) {
            const QString caracter = QString::fromUcs4(&c, 1);
            QStringList &lista = editables.contains(caracter) ? pedidos : ajenos;
            if (!lista.contains(caracter))
                lista << caracter;
        }
        // An empty --solo value leaves both lists empty.
        if (pedidos.isEmpty() && ajenos.isEmpty())
            return linea.errorDeUso(QStringLiteral("--solo necesita los caracteres que se "
                                                   "importan."));
        // One foreign character refuses the whole command; the verb agrees with how many there
        // are.
        if (!ajenos.isEmpty())
            return linea.errorDeUso(QStringLiteral("--solo: %1 %2 en la lista de caracteres de "
                                                   "Glifora.")
                                        .arg(citados(ajenos), ajenos.size() == 1
                                                                  ? QStringLiteral("no está")
                                                                  : QStringLiteral("no están")));
        // Rebuilt in Glifora's own order, not the order typed: --solo "ba" gives a then b when the
        // list has a first.
        caracteres.clear();
        for (const QString &c : editables) {
            if (pedidos.contains(c))
                caracteres << c;
        }
    }

    // The new font's name follows Glifora's rule: ".ffg" is added to a name without an
    // extension of three letters, and another extension is refused.
    const QString dada = pos->at(1);
    // With no '/', barra is -1, so simple is the whole name and left(barra + 1) is empty; for
    // "fuentes/nueva", barra is 7, simple "nueva" and the folder part "fuentes/".
    const qsizetype barra = dada.lastIndexOf(QLatin1Char('/'));
    const QString simple = dada.mid(barra + 1);
    // A trailing '/' leaves simple empty; "." and ".." name folders, not files.
    if (simple.isEmpty() || simple == QLatin1String(".") || simple == QLatin1String(".."))
        return linea.errorDeUso(QStringLiteral("\"%1\" no es el nombre de un archivo de "
                                               "fuente.")
                                    .arg(dada));
    const glyph::mdlArchivos::ReglaNombre regla = glyph::mdlArchivos::aplicarReglaNombre(simple);
    if (!regla.extensionErronea.isEmpty())
        return linea.errorDeUso(QStringLiteral("\"%1\": un archivo de fuente lleva la "
                                               "extensión .ffg, no .%2.")
                                    .arg(dada, regla.extensionErronea));
    const Carpeta carpeta = linea.carpeta();
    // The folder part as given, then the name the rule produced.
    const Carpeta::Archivo destino = carpeta.fuente(dada.left(barra + 1) + regla.nombre);
    const bool forzar = linea.tiene(QStringLiteral("forzar"));
    // Checked before importing, so an existing font without --forzar costs no import work.
    const bool existe = shared::hayAlgo(destino.ruta);
    if (existe && !forzar) {
        error(QStringLiteral("La fuente \"%1\" ya existe: no se reemplaza sin --forzar.")
                  .arg(destino.nombre));
        return Invalido;
    }
    // Checked before the import as well, so an unwritable destination is refused first; the
    // message says replace or create depending on existe.
    if (const shared::FalloEscritura permiso = shared::permisoEscritura(destino.ruta);
        permiso != shared::FalloEscritura::Ninguno) {
        error((existe ? QStringLiteral("No se puede reemplazar la fuente \"%1\"")
                      : QStringLiteral("No se puede crear la fuente \"%1\""))
                  .arg(destino.nombre) +
              shared::conMotivo(shared::motivoEscritura(permiso)));
        return Invalido;
    }

    const glyph::importacion::Tipografia t =
        glyph::importacion::importar(pos->first(), caracteres, opciones);
    if (!t.error.isEmpty()) {
        error(t.error);
        return Invalido;
    }
    QByteArray bytes;
    QStringList faltan, blancos, cortados;
    int guardados = 0;
    // Absent characters and dotless designs are listed and skipped; a cut design is listed but
    // still stored.
    for (const glyph::importacion::Propuesta &p : t.propuestas) {
        if (!p.presente) {
            faltan << p.caracter;
            continue;
        }
        if (!p.guardable()) { // as Glifora's dialog, a design with no dot is not stored
            blancos << p.caracter;
            continue;
        }
        if (p.cortado)
            cortados << QStringLiteral("%1 (%2 columnas)").arg(p.caracter).arg(p.ancho);
        // Every character of the list has its one-byte form.
        bytes += shared::codificarRegistro({p.caracter, p.glifo}).value_or(QByteArray());
        ++guardados;
    }
    const QString origen = QDir::toNativeSeparators(pos->first());
    // With nothing to store, no file is created at all.
    if (guardados == 0) {
        error(QStringLiteral("La tipografía \"%1\" no tiene ninguno de los caracteres pedidos: "
                             "no se creó \"%2\".")
                  .arg(origen, destino.nombre));
        return Invalido;
    }

    // The file appears whole or not at all. A new name is claimed first, so that a file that
    // appeared meanwhile is not replaced; then the content takes its place in one step.
    QString motivo;
    bool creado = false;
    const QByteArray nativo = shared::nombreNativo(destino.ruta);
    // O_EXCL makes open fail with EEXIST if the name appeared after the hayAlgo check, which is
    // reported like an existing font; the file is created empty, with mode 0666 less the umask,
    // and closed at once.
    if (!existe) {
        const int fd = ::open(nativo.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            error(errno == EEXIST
                      ? QStringLiteral("La fuente \"%1\" ya existe: no se reemplaza sin "
                                       "--forzar.")
                            .arg(destino.nombre)
                      : QStringLiteral("No se puede crear la fuente \"%1\"").arg(destino.nombre) +
                            shared::conMotivo(shared::motivoApertura(errno)));
            return Invalido;
        }
        ::close(fd);
        creado = true;
    }
    // On failure only the empty file claimed just above is removed; a font being replaced under
    // --forzar is left where it was.
    if (!shared::guardarArchivo(destino.ruta, bytes, &motivo)) {
        if (creado)
            ::unlink(nativo.constData());
        error(QStringLiteral("No se pudo guardar la fuente \"%1\"").arg(destino.nombre) +
              shared::conMotivo(motivo));
        return Invalido;
    }

    // Names the font by its own name, or by its path when it has none; alto counts dots for a
    // bitmap and pixels for outlines.
    QString texto =
        QStringLiteral("Tipografía: %1 (%2)\n")
            .arg(t.nombre.isEmpty() ? origen : t.nombre,
                 t.mapa ? QStringLiteral("mapa de bits de %1 puntos de alto").arg(t.alto)
                        : QStringLiteral("contornos dibujados a %1 píxeles").arg(t.alto));
    // For a bitmap the outline options had no effect, and the report says so when any was given.
    if (t.mapa && (linea.tiene(QStringLiteral("umbral")) ||
                   linea.tiene(QStringLiteral("mayusculas")) || completa))
        texto += QStringLiteral("Sus puntos se toman tal como son: --umbral, --mayusculas y "
                                "--completa son para tipografías de contornos.\n");
    for (const QString &aviso : t.avisos)
        texto += aviso + QLatin1Char('\n');
    if (!faltan.isEmpty())
        texto += QStringLiteral("Sin diseño en la tipografía (%1): %2\n")
                     .arg(faltan.size())
                     .arg(faltan.join(QLatin1Char(' ')));
    if (!blancos.isEmpty())
        texto += QStringLiteral("Sin puntos, no se guardan (%1): %2\n")
                     .arg(blancos.size())
                     .arg(blancos.join(QLatin1Char(' ')));
    // Each cut character is listed with the width it had, and the limit is
    // shared::ColumnasPorGlifo.
    if (!cortados.isEmpty())
        texto += QStringLiteral("Cortados a %1 columnas (%2): %3\n")
                     .arg(shared::ColumnasPorGlifo)
                     .arg(cortados.size())
                     .arg(cortados.join(QStringLiteral(", ")));
    // Singular or plural by the number of stored designs.
    texto += guardados == 1 ? QStringLiteral("Se guardó 1 diseño en %1.\n").arg(destino.nombre)
                            : QStringLiteral("Se guardaron %1 diseños en %2.\n")
                                  .arg(QString::number(guardados), destino.nombre);
    escribir(entorno().salida, texto);
    return Bien;
}

} // namespace cli
