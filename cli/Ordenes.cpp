#include "cli/Ordenes.h"

#include "cli/Argumentos.h"
#include "cli/Ayuda.h"
#include "cli/Pantalla.h"
#include "cli/Pedido.h"
#include "cli/Puertos.h"
#include "cli/Tanda.h"
#include "glyph/core/Importacion.h"
#include "glyph/core/mdlArchivos.h"
#include "message/core/Grabaciones.h"
#include "message/core/Planes.h"
#include "recording/core/Puertos.h"
#include "recording/core/Turnero.h"
#include "shared/core/Archivos.h"
#include "shared/render/Animacion.h"
#include "shared/render/DibujoCartel.h"
#include "sign/core/Lenguaje.h"
#include "sign/core/Reproduccion.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

#include <unistd.h>

namespace cli
{

namespace
{

const Opcion kAyuda{QStringLiteral("help"), false, false, QLatin1Char('h')};
const Opcion kCarpeta{QStringLiteral("carpeta"), true};

// Every line of `texto` on the standard error, after the program's name.
void error(const QString &texto)
{
    for (const QString &linea : texto.split(QLatin1Char('\n')))
        escribir(STDERR_FILENO, QStringLiteral("cartel: ") + linea + QLatin1Char('\n'));
}

int errorDeUso(const QString &orden, const QString &texto)
{
    error(texto);
    escribir(STDERR_FILENO, orden.isEmpty()
                                ? QStringLiteral("Vea «cartel --help».\n")
                                : QStringLiteral("Vea «cartel %1 --help».\n").arg(orden));
    return Invalido;
}

// What stops a recording before anything is sent: on the standard error, and for --json in
// the summary object as well.
int rechazo(const QString &orden, const QStringList &errores, bool json)
{
    for (const QString &e : errores)
        error(e);
    if (json) {
        QJsonObject o;
        o[QStringLiteral("orden")] = orden;
        o[QStringLiteral("estado")] = int(Invalido);
        o[QStringLiteral("errores")] = QJsonArray::fromStringList(errores);
        o[QStringLiteral("puertos")] = QJsonArray();
        escribir(STDOUT_FILENO,
                 QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented)));
    }
    return Invalido;
}

// Reads a command's options; nothing when they are wrong (told already) or help was asked
// for (shown already): `salida` then holds the exit status.
std::optional<Argumentos> leer(const QString &orden, QList<Opcion> opciones,
                               const QStringList &argumentos, int &salida)
{
    opciones << kAyuda << kCarpeta;
    Argumentos a(opciones);
    if (!a.leer(argumentos)) {
        salida = errorDeUso(orden, a.error());
        return std::nullopt;
    }
    if (a.tiene(kAyuda.nombre)) {
        escribir(STDOUT_FILENO, ayudaOrden(orden));
        salida = Bien;
        return std::nullopt;
    }
    // A working folder that is not there would leave the ports to the machine's own names.
    if (a.tiene(kCarpeta.nombre) && !QFileInfo(a.valor(kCarpeta.nombre)).isDir()) {
        salida = errorDeUso(
            orden,
            QStringLiteral("--carpeta: \"%1\" no es una carpeta.").arg(a.valor(kCarpeta.nombre)));
        return std::nullopt;
    }
    return a;
}

// The --puerto numbers, each from 1 to 255 and each once.
std::optional<QList<int>> puertosPedidos(const QString &orden, const Argumentos &a, int &salida)
{
    const QStringList valores = a.valores(QStringLiteral("puerto"));
    if (valores.isEmpty()) {
        salida = errorDeUso(orden, QStringLiteral("falta --puerto N: el número COM del cartel "
                                                  "(vea «cartel puertos»)."));
        return std::nullopt;
    }
    QList<int> puertos;
    for (const QString &v : valores) {
        const auto n = entero(v, recording::MinPort, recording::MaxPort);
        if (!n) {
            salida = errorDeUso(orden, QStringLiteral("--puerto: \"%1\" no es un número de "
                                                      "puerto (de %2 a %3).")
                                           .arg(v)
                                           .arg(recording::MinPort)
                                           .arg(recording::MaxPort));
            return std::nullopt;
        }
        if (puertos.contains(*n)) {
            salida = errorDeUso(orden, QStringLiteral("--puerto %1 se dio dos veces.").arg(*n));
            return std::nullopt;
        }
        puertos << *n;
    }
    return puertos;
}

// A number option within its range, or its default when not given.
std::optional<int> numeroOpcion(const QString &orden, const Argumentos &a, const QString &nombre,
                                int minimo, int maximo, int omision, int &salida)
{
    if (!a.tiene(nombre))
        return omision;
    const QString v = a.valor(nombre);
    const auto n = entero(v, minimo, maximo);
    if (!n)
        salida = errorDeUso(orden, QStringLiteral("--%1: \"%2\" no es un número de %3 a %4.")
                                       .arg(nombre, v)
                                       .arg(minimo)
                                       .arg(maximo));
    return n;
}

// Sends the plan of `pedido` to every port, once every check has passed.
int grabar(const QString &orden, const Pedido &pedido, const Argumentos &a,
           const QList<int> &puertos, const Carpeta &carpeta)
{
    const bool json = a.tiene(QStringLiteral("json"));
    if (!pedido.valido())
        return rechazo(orden, pedido.errores, json);
    Tanda tanda;
    tanda.carpeta = carpeta.ruta();
    tanda.puertos = puertos;
    tanda.registro = a.valor(QStringLiteral("registro"));
    tanda.json = json;
    tanda.orden = orden;
    tanda.descripcion = pedido.descripcion;
    if (a.tiene(QStringLiteral("registro")) && tanda.registro.isEmpty())
        return errorDeUso(orden, QStringLiteral("--registro necesita una carpeta."));
    if (const QString problema = prepararRegistros(tanda); !problema.isEmpty())
        return rechazo(orden, {problema}, json);
    return grabarEnTodos(*pedido.plan, tanda);
}

const QList<Opcion> kOpcionesGrabacion = {
    {QStringLiteral("puerto"), true, true},
    {QStringLiteral("registro"), true},
    {QStringLiteral("json"), false},
};

int ordenGrabar(const QStringList &argumentos)
{
    const QString orden = QStringLiteral("grabar");
    int salida = Invalido;
    auto a = leer(orden,
                  kOpcionesGrabacion + QList<Opcion>{{QStringLiteral("parrafo"), true},
                                                     {QStringLiteral("texto"), true},
                                                     {QStringLiteral("fuente"), true},
                                                     {QStringLiteral("separacion"), true},
                                                     {QStringLiteral("espacio"), true}},
                  argumentos, salida);
    if (!a)
        return salida;
    const bool conTexto = a->tiene(QStringLiteral("texto"));
    const QStringList &pos = a->posicionales();
    if (conTexto) {
        if (!pos.isEmpty())
            return errorDeUso(orden, QStringLiteral("con --texto no se da un archivo de mensaje "
                                                    "(sobra \"%1\").")
                                         .arg(pos.first()));
        if (!a->tiene(QStringLiteral("fuente")))
            return errorDeUso(orden, QStringLiteral("falta --fuente: la fuente del texto."));
        if (a->tiene(QStringLiteral("parrafo")))
            return errorDeUso(orden, QStringLiteral("--parrafo es para un archivo de mensaje, "
                                                    "no para --texto."));
    } else {
        if (pos.isEmpty())
            return errorDeUso(orden, QStringLiteral("falta el archivo de mensaje (o --texto)."));
        if (pos.size() > 1)
            return errorDeUso(
                orden, QStringLiteral("sobra \"%1\": se graba un solo mensaje.").arg(pos.at(1)));
        for (const char *nombre : {"fuente", "separacion", "espacio"}) {
            if (a->tiene(QString::fromLatin1(nombre)))
                return errorDeUso(orden, QStringLiteral("--%1 es para --texto: un mensaje "
                                                        "guarda los suyos.")
                                             .arg(QString::fromLatin1(nombre)));
        }
    }
    const auto puertos = puertosPedidos(orden, *a, salida);
    if (!puertos)
        return salida;
    const Carpeta carpeta(a->valor(kCarpeta.nombre));
    Pedido pedido;
    if (conTexto) {
        const auto separacion =
            numeroOpcion(orden, *a, QStringLiteral("separacion"), 0, message::MaxSeparation,
                         message::DefaultSeparation, salida);
        if (!separacion)
            return salida;
        const auto espacio =
            numeroOpcion(orden, *a, QStringLiteral("espacio"), message::MinSpaceColumns,
                         message::MaxSpaceColumns, message::DefaultSpaceColumns, salida);
        if (!espacio)
            return salida;
        pedido = grabacionTexto(carpeta, a->valor(QStringLiteral("texto")),
                                a->valor(QStringLiteral("fuente")), *separacion, *espacio);
    } else if (a->tiene(QStringLiteral("parrafo"))) {
        const auto parrafo = numeroOpcion(orden, *a, QStringLiteral("parrafo"), 1,
                                          message::MaxParagraphs, 1, salida);
        if (!parrafo)
            return salida;
        pedido = grabacionParrafo(carpeta, pos.first(), *parrafo);
    } else {
        pedido = grabacionTotal(carpeta, pos.first());
    }
    return grabar(orden, pedido, *a, *puertos, carpeta);
}

int ordenTurnero(const QStringList &argumentos)
{
    const QString orden = QStringLiteral("turnero");
    int salida = Invalido;
    auto a = leer(orden, kOpcionesGrabacion, argumentos, salida);
    if (!a)
        return salida;
    const QStringList &pos = a->posicionales();
    if (pos.size() != 1)
        return errorDeUso(orden, pos.isEmpty()
                                     ? QStringLiteral("falta el estilo del turnero: 1, 2 o 3.")
                                     : QStringLiteral("sobra \"%1\".").arg(pos.at(1)));
    const auto estilo = entero(pos.first(), 1, recording::TurneroStyles);
    if (!estilo)
        return errorDeUso(
            orden, QStringLiteral("\"%1\" no es un estilo de turnero: 1, 2 o 3.").arg(pos.first()));
    const auto puertos = puertosPedidos(orden, *a, salida);
    if (!puertos)
        return salida;
    return grabar(orden, grabacionTurnero(*estilo), *a, *puertos,
                  Carpeta(a->valor(kCarpeta.nombre)));
}

int ordenPuertos(const QStringList &argumentos)
{
    const QString orden = QStringLiteral("puertos");
    int salida = Invalido;
    auto a =
        leer(orden, {{QStringLiteral("libres"), false}, {QStringLiteral("solo-numeros"), false}},
             argumentos, salida);
    if (!a)
        return salida;
    if (!a->posicionales().isEmpty())
        return errorDeUso(orden, QStringLiteral("sobra \"%1\".").arg(a->posicionales().first()));
    const Carpeta carpeta(a->valor(kCarpeta.nombre));
    const bool libres = a->tiene(QStringLiteral("libres"));
    const bool numeros = a->tiene(QStringLiteral("solo-numeros"));
    int listados = 0;
    QStringList sinPermiso;
    for (const PuertoEncontrado &p : examinarPuertos(carpeta.ruta())) {
        if (p.estado == PuertoEncontrado::SinPermiso)
            sinPermiso << p.dispositivo;
        if (libres && p.estado != PuertoEncontrado::Libre)
            continue;
        ++listados;
        QStringList campos{QStringLiteral("COM%1").arg(p.numero), p.dispositivo,
                           textoEstado(p.estado)};
        if (!p.detalle.isEmpty())
            campos << p.detalle;
        escribir(STDOUT_FILENO,
                 (numeros ? QString::number(p.numero) : campos.join(QLatin1Char('\t'))) +
                     QLatin1Char('\n'));
    }
    if (listados > 0)
        return Bien;
    error(libres ? QStringLiteral("No hay puertos COM libres en el sistema.")
                 : QStringLiteral("No se encontraron puertos COM en el sistema."));
    // A port left out for lack of permission is the usual reason on a new installation.
    if (!sinPermiso.isEmpty())
        error(QStringLiteral("No tiene permiso para usar ") +
              sinPermiso.join(QStringLiteral(", ")) +
              QStringLiteral(": agregue su usuario al grupo dialout y vuelva a iniciar la "
                             "sesión."));
    return Mal;
}

// Counts, as the composer shows them, with the characters the fonts lack.
int ordenContar(const QStringList &argumentos)
{
    const QString orden = QStringLiteral("contar");
    int salida = Invalido;
    auto a = leer(orden, {}, argumentos, salida);
    if (!a)
        return salida;
    const QStringList &pos = a->posicionales();
    if (pos.size() != 1)
        return errorDeUso(orden, pos.isEmpty() ? QStringLiteral("falta el archivo de mensaje.")
                                               : QStringLiteral("sobra \"%1\".").arg(pos.at(1)));
    const Carpeta carpeta(a->valor(kCarpeta.nombre));
    const MensajeRevisado revisado = revisarMensaje(carpeta, pos.first());
    if (!revisado.mensaje) {
        for (const QString &e : revisado.errores)
            error(e);
        return Invalido;
    }
    const message::CuentaMensaje cuenta =
        message::contarMensaje(*revisado.mensaje, carpeta.tipografias());
    QString texto;
    for (const message::CuentaParrafo &p : cuenta.parrafos) {
        texto += QStringLiteral("Párrafo %1: %2 (%3)")
                     .arg(p.numero)
                     .arg(p.columnas == 1 ? QStringLiteral("1 columna")
                                          : QStringLiteral("%1 columnas").arg(p.columnas))
                     .arg(p.fontFile);
        if (p.ignorado)
            texto += QStringLiteral(", ignorado");
        if (!p.sinDiseno.isEmpty()) {
            QStringList lista;
            for (const QChar c : p.sinDiseno)
                lista << QString(c);
            texto += QStringLiteral("; sin diseño en la fuente: ") + lista.join(QLatin1Char(' '));
        }
        texto += QLatin1Char('\n');
    }
    texto += QStringLiteral("Total: ") + cuenta.columnas.texto + QLatin1Char('\n') +
             cuenta.capacidad.texto + QLatin1Char('\n');
    escribir(STDOUT_FILENO, texto);
    return cuenta.excedida() ? Mal : Bien;
}

// The displays an animation is drawn for, in columns.
constexpr int AnchoMinimo = 10;
constexpr int AnchoMaximo = 320;

int ordenImagen(const QStringList &argumentos)
{
    const QString orden = QStringLiteral("imagen");
    int salida = Invalido;
    auto a = leer(orden, {{QStringLiteral("ancho"), true}}, argumentos, salida);
    if (!a)
        return salida;
    const QStringList &pos = a->posicionales();
    if (pos.size() != 2)
        return errorDeUso(orden, pos.size() < 2
                                     ? QStringLiteral("se necesitan el archivo de mensaje y el de "
                                                      "la imagen.")
                                     : QStringLiteral("sobra \"%1\".").arg(pos.at(2)));
    const QString ruta = pos.at(1);
    const bool animacion = ruta.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive);
    if (a->tiene(QStringLiteral("ancho")) && !animacion)
        return errorDeUso(orden, QStringLiteral("--ancho es para una animación (SALIDA.gif)."));
    const auto ancho = numeroOpcion(orden, *a, QStringLiteral("ancho"), AnchoMinimo, AnchoMaximo,
                                    sign::AnchoPantalla, salida);
    if (!ancho)
        return salida;
    const Carpeta carpeta(a->valor(kCarpeta.nombre));
    const MensajeRevisado revisado = revisarMensaje(carpeta, pos.first());
    if (revisado.mensaje && revisado.mensaje->paragraphs.isEmpty()) {
        error(revisado.nombre + QStringLiteral(": El mensaje no tiene párrafos guardados."));
        return Invalido;
    }
    if (!revisado.mensaje) {
        for (const QString &e : revisado.errores)
            error(e);
        return Invalido;
    }
    // The bytes the total recording sends: their dots, or the virtual sign playing them.
    const QByteArray datos = message::planTotal(*revisado.mensaje, carpeta.tipografias()).bytes;
    const QString absoluta = QFileInfo(ruta).absoluteFilePath();
    QString motivo;
    if (animacion) {
        const QList<sign::Cuadro> cuadros = sign::reproducir(datos, *ancho);
        if (sign::apagada(cuadros)) {
            error(revisado.nombre + QStringLiteral(": ") + message::nadaQueMostrar() +
                  QStringLiteral(" La animación no se guardó."));
            return Invalido;
        }
        if (!shared::guardarAnimacion(absoluta, cuadros, &motivo)) {
            error(QStringLiteral("No se pudo guardar la animación \"%1\"")
                      .arg(QDir::toNativeSeparators(ruta)) +
                  shared::conMotivo(motivo));
            return Invalido;
        }
        return Bien;
    }
    // The picture Pasacor saves.
    const QImage imagen = shared::dibujarCartel(datos);
    if (!shared::guardarArchivo(
            absoluta, [&imagen](QIODevice &d) { return imagen.save(&d, "PNG"); }, &motivo)) {
        error(QStringLiteral("No se pudo guardar la imagen \"%1\"")
                  .arg(QDir::toNativeSeparators(ruta)) +
              shared::conMotivo(motivo));
        return Invalido;
    }
    return Bien;
}

// Characters as the user reads them: «a», «b».
QString citados(const QStringList &caracteres)
{
    QStringList lista;
    for (const QString &c : caracteres)
        lista << QStringLiteral("«%1»").arg(c);
    return lista.join(QStringLiteral(", "));
}

// Designs for a new font file from a font of the desktop, as Glifora imports them.
int ordenImportar(const QStringList &argumentos)
{
    const QString orden = QStringLiteral("importar");
    int salida = Invalido;
    auto a = leer(orden,
                  {{QStringLiteral("umbral"), true},
                   {QStringLiteral("mayusculas"), false},
                   {QStringLiteral("solo"), true},
                   {QStringLiteral("forzar"), false}},
                  argumentos, salida);
    if (!a)
        return salida;
    const QStringList &pos = a->posicionales();
    if (pos.size() != 2)
        return errorDeUso(orden, pos.size() < 2
                                     ? QStringLiteral("se necesitan la tipografía y el archivo de "
                                                      "fuente que se crea.")
                                     : QStringLiteral("sobra \"%1\".").arg(pos.at(2)));
    glyph::importacion::Opciones opciones;
    const auto umbral =
        numeroOpcion(orden, *a, QStringLiteral("umbral"), 1, 99, opciones.umbral, salida);
    if (!umbral)
        return salida;
    opciones.umbral = *umbral;
    opciones.mayusculas = a->tiene(QStringLiteral("mayusculas"));

    // The characters: Glifora's list, or those of it given with --solo.
    const QStringList editables = glyph::mdlArchivos::caracteresEditables();
    QStringList caracteres = editables;
    if (a->tiene(QStringLiteral("solo"))) {
        QStringList pedidos, ajenos;
        for (const char32_t c : a->valor(QStringLiteral("solo")).toUcs4()) {
            const QString caracter = QString::fromUcs4(&c, 1);
            QStringList &lista = editables.contains(caracter) ? pedidos : ajenos;
            if (!lista.contains(caracter))
                lista << caracter;
        }
        if (pedidos.isEmpty() && ajenos.isEmpty())
            return errorDeUso(orden, QStringLiteral("--solo necesita los caracteres que se "
                                                    "importan."));
        if (!ajenos.isEmpty())
            return errorDeUso(orden, QStringLiteral("--solo: %1 %2 en la lista de caracteres de "
                                                    "Glifora.")
                                         .arg(citados(ajenos), ajenos.size() == 1
                                                                   ? QStringLiteral("no está")
                                                                   : QStringLiteral("no están")));
        caracteres.clear();
        for (const QString &c : editables) {
            if (pedidos.contains(c))
                caracteres << c;
        }
    }

    // The new font's name follows Glifora's rule: ".ffg" is added to a name without an
    // extension of three letters, and another extension is refused.
    const QString dada = pos.at(1);
    const qsizetype barra = dada.lastIndexOf(QLatin1Char('/'));
    const QString simple = dada.mid(barra + 1);
    if (simple.isEmpty() || simple == QLatin1String(".") || simple == QLatin1String(".."))
        return errorDeUso(orden, QStringLiteral("\"%1\" no es el nombre de un archivo de "
                                                "fuente.")
                                     .arg(dada));
    const glyph::mdlArchivos::ReglaNombre regla = glyph::mdlArchivos::aplicarReglaNombre(simple);
    if (!regla.extensionErronea.isEmpty())
        return errorDeUso(orden, QStringLiteral("\"%1\": un archivo de fuente lleva la "
                                                "extensión .ffg, no .%2.")
                                     .arg(dada, regla.extensionErronea));
    const Carpeta carpeta(a->valor(kCarpeta.nombre));
    const Carpeta::Archivo destino = carpeta.fuente(dada.left(barra + 1) + regla.nombre);
    const bool forzar = a->tiene(QStringLiteral("forzar"));
    const QFileInfo info(destino.ruta);
    const bool existe = info.exists() || info.isSymLink();
    if (existe && !forzar) {
        error(QStringLiteral("La fuente \"%1\" ya existe: no se reemplaza sin --forzar.")
                  .arg(destino.nombre));
        return Invalido;
    }
    if (const shared::Escritura permiso = shared::permisoEscritura(destino.ruta);
        permiso != shared::Escritura::Permitida) {
        error((existe ? QStringLiteral("No se puede reemplazar la fuente \"%1\"")
                      : QStringLiteral("No se puede crear la fuente \"%1\""))
                  .arg(destino.nombre) +
              shared::conMotivo(shared::motivoEscritura(permiso)));
        return Invalido;
    }

    const glyph::importacion::Tipografia t =
        glyph::importacion::importar(pos.first(), caracteres, opciones);
    if (!t.error.isEmpty()) {
        error(t.error);
        return Invalido;
    }
    QByteArray bytes;
    QStringList faltan, blancos, cortados;
    int guardados = 0;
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
        bytes += shared::encodeRecord({p.caracter, p.glifo}).value_or(QByteArray());
        ++guardados;
    }
    const QString origen = QDir::toNativeSeparators(pos.first());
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
    if (!existe) {
        QFile nuevo(destino.ruta);
        if (!nuevo.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            error(QFileInfo::exists(destino.ruta)
                      ? QStringLiteral("La fuente \"%1\" ya existe: no se reemplaza sin "
                                       "--forzar.")
                            .arg(destino.nombre)
                      : QStringLiteral("No se puede crear la fuente \"%1\"").arg(destino.nombre) +
                            shared::conMotivo(nuevo.errorString()));
            return Invalido;
        }
        creado = true;
    }
    if (!shared::guardarArchivo(destino.ruta, bytes, &motivo)) {
        if (creado)
            QFile::remove(destino.ruta);
        error(QStringLiteral("No se pudo guardar la fuente \"%1\"").arg(destino.nombre) +
              shared::conMotivo(motivo));
        return Invalido;
    }

    QString texto =
        QStringLiteral("Tipografía: %1 (%2)\n")
            .arg(t.nombre.isEmpty() ? origen : t.nombre,
                 t.mapa ? QStringLiteral("mapa de bits de %1 puntos de alto").arg(t.alto)
                        : QStringLiteral("contornos dibujados a %1 píxeles").arg(t.alto));
    if (t.mapa && (a->tiene(QStringLiteral("umbral")) || opciones.mayusculas))
        texto += QStringLiteral("Sus puntos se toman tal como son: --umbral y --mayusculas son "
                                "para tipografías de contornos.\n");
    if (!faltan.isEmpty())
        texto += QStringLiteral("Sin diseño en la tipografía (%1): %2\n")
                     .arg(faltan.size())
                     .arg(faltan.join(QLatin1Char(' ')));
    if (!blancos.isEmpty())
        texto += QStringLiteral("Sin puntos, no se guardan (%1): %2\n")
                     .arg(blancos.size())
                     .arg(blancos.join(QLatin1Char(' ')));
    if (!cortados.isEmpty())
        texto += QStringLiteral("Cortados a %1 columnas (%2): %3\n")
                     .arg(shared::GlyphColumns)
                     .arg(cortados.size())
                     .arg(cortados.join(QStringLiteral(", ")));
    texto += guardados == 1 ? QStringLiteral("Se guardó 1 diseño en %1.\n").arg(destino.nombre)
                            : QStringLiteral("Se guardaron %1 diseños en %2.\n")
                                  .arg(QString::number(guardados), destino.nombre);
    escribir(STDOUT_FILENO, texto);
    return Bien;
}

int ordenAyuda(const QStringList &argumentos)
{
    if (argumentos.isEmpty()) {
        escribir(STDOUT_FILENO, ayudaGeneral());
        return Bien;
    }
    const QString texto = ayudaOrden(argumentos.first());
    if (texto.isEmpty() || argumentos.size() > 1)
        return errorDeUso(QString(), QStringLiteral("no hay ayuda de \"%1\": las órdenes son %2.")
                                         .arg(argumentos.join(QLatin1Char(' ')),
                                              ordenes().join(QStringLiteral(", "))));
    escribir(STDOUT_FILENO, texto);
    return Bien;
}

} // namespace

int ejecutar(const QStringList &argumentos)
{
    // Options before the command: the working folder, the help, the version.
    QStringList globales;
    qsizetype i = 0;
    for (; i < argumentos.size() && argumentos[i].startsWith(QLatin1Char('-')); ++i) {
        const QString &a = argumentos[i];
        if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            escribir(STDOUT_FILENO, ayudaGeneral());
            return Bien;
        }
        if (a == QLatin1String("-V") || a == QLatin1String("--version")) {
            escribir(STDOUT_FILENO, textoVersion() + QLatin1Char('\n'));
            return Bien;
        }
        if (a == QLatin1String("--carpeta") && i + 1 < argumentos.size()) {
            globales << a << argumentos[++i];
        } else if (a.startsWith(QLatin1String("--carpeta="))) {
            globales << a;
        } else if (a == QLatin1String("--carpeta")) {
            return errorDeUso(QString(), QStringLiteral("falta el valor de --carpeta"));
        } else {
            return errorDeUso(QString(), QStringLiteral("opción desconocida: %1").arg(a));
        }
    }
    if (i >= argumentos.size()) {
        error(QStringLiteral("falta la orden: %1.").arg(ordenes().join(QStringLiteral(", "))));
        escribir(STDERR_FILENO, QStringLiteral("Vea «cartel --help».\n"));
        return Invalido;
    }
    const QString orden = argumentos[i];
    // The folder given before the command counts as given to it.
    const QStringList resto = globales + argumentos.mid(i + 1);
    if (orden == QLatin1String("grabar"))
        return ordenGrabar(resto);
    if (orden == QLatin1String("turnero"))
        return ordenTurnero(resto);
    if (orden == QLatin1String("puertos"))
        return ordenPuertos(resto);
    if (orden == QLatin1String("contar"))
        return ordenContar(resto);
    if (orden == QLatin1String("imagen"))
        return ordenImagen(resto);
    if (orden == QLatin1String("importar"))
        return ordenImportar(resto);
    if (orden == QLatin1String("ayuda"))
        return ordenAyuda(argumentos.mid(i + 1));
    return errorDeUso(QString(), QStringLiteral("orden desconocida: \"%1\"; las órdenes son %2.")
                                     .arg(orden, ordenes().join(QStringLiteral(", "))));
}

} // namespace cli
