// grabar and turnero: a plan recorded into the signs of the --puerto options.

#include "cli/Entorno.h"
#include "cli/LineaDeOrden.h"
#include "cli/Ordenes.h"
#include "cli/Pantalla.h"
#include "cli/Pedido.h"
#include "cli/Tanda.h"
#include "message/core/Planes.h"
#include "recording/core/Puertos.h"
#include "recording/core/Turnero.h"
#include "shared/core/Archivos.h"
#include "shared/core/Numeros.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

namespace cli
{

namespace
{

// What stops a recording before anything is sent: on the standard error, and for --json in
// the summary object as well.
int rechazo(const QString &orden, const QStringList &errores, bool json)
{
    // Each error goes to standard error. With --json, an indented summary object also goes to
    // standard output, with estado Invalido, the errors and an empty puertos list.
    for (const QString &e : errores)
        error(e);
    if (json) {
        QJsonObject o;
        o[QStringLiteral("orden")] = orden;
        o[QStringLiteral("estado")] = int(Invalido);
        o[QStringLiteral("errores")] = QJsonArray::fromStringList(errores);
        o[QStringLiteral("puertos")] = QJsonArray();
        escribir(entorno().salida,
                 QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented)));
    }
    return Invalido;
}

// The --puerto numbers, each from 1 to 255 and each once; nothing when they are wrong (told
// already).
std::optional<QList<int>> puertosPedidos(const LineaDeOrden &linea)
{
    // numerosDePuerto already rejects numbers out of range, numbers given twice, and a line with
    // no --puerto.
    auto leidos = numerosDePuerto(
        linea,
        QStringLiteral("falta --puerto N: el número COM del cartel (vea «cartel puertos»)."));
    if (!leidos)
        return std::nullopt;
    const QList<int> puertos = *leidos;
    // Two numbers may name one sign (two links to one device): it is recorded once.
    QHash<dev_t, int> dispositivos;
    for (const int n : std::as_const(puertos)) {
        // Each number is resolved to its device path in the working folder. stat then gives its
        // device number st_rdev, which identifies the sign whatever the path.
        const QString dispositivo = recording::dispositivoPuerto(n, linea.carpeta().ruta());
        struct stat estado = {};
        if (dispositivo.isEmpty() ||
            ::stat(shared::nombreNativo(dispositivo).constData(), &estado) != 0 ||
            !S_ISCHR(estado.st_mode))
            continue; // each recording says what is wrong with its own port
        // The first number stored for a device is the one named. For example, --puerto 3 and
        // --puerto 7 on one device give "--puerto 3 y --puerto 7 son el mismo cartel."
        if (const auto otro = dispositivos.constFind(estado.st_rdev); otro != dispositivos.cend()) {
            linea.errorDeUso(
                QStringLiteral("--puerto %1 y --puerto %2 son el mismo cartel.").arg(*otro).arg(n));
            return std::nullopt;
        }
        dispositivos.insert(estado.st_rdev, n);
    }
    return puertos;
}

// Sends the plan of `pedido` to every port, once every check has passed.
int grabar(const LineaDeOrden &linea, const Pedido &pedido, const QList<int> &puertos)
{
    const bool json = linea.tiene(QStringLiteral("json"));
    // An invalid request is rejected before logs are prepared or anything is sent.
    if (!pedido.valido())
        return rechazo(linea.orden(), pedido.errores, json);
    Tanda tanda;
    tanda.carpeta = linea.carpeta().ruta();
    tanda.puertos = puertos;
    tanda.registro = linea.valor(QStringLiteral("registro"));
    tanda.json = json;
    tanda.orden = linea.orden();
    tanda.descripcion = pedido.descripcion;
    // valor() is empty both when --registro is absent and when it is given empty, so tiene() is
    // what tells the two apart.
    if (linea.tiene(QStringLiteral("registro")) && tanda.registro.isEmpty())
        return linea.errorDeUso(QStringLiteral("--registro necesita una carpeta."));
    // The logs are prepared before any port is written to. Their problem is reported like a
    // request error, including in the --json summary.
    if (const QString problema = prepararRegistros(tanda); !problema.isEmpty())
        return rechazo(linea.orden(), {problema}, json);
    // The plan is dereferenced only after valido() has held.
    return grabarEnTodos(*pedido.plan, tanda);
}

// The options of every recording; --puerto may be repeated.
const QList<QCommandLineOption> kOpcionesGrabacion = {
    QCommandLineOption(QStringLiteral("puerto"), QString(), QStringLiteral("N")),
    QCommandLineOption(QStringLiteral("registro"), QString(), QStringLiteral("DIR")),
    QCommandLineOption(QStringLiteral("json")),
};
// Only --puerto may be repeated; any other option given twice is rejected by LineaDeOrden.
const QStringList kRepetibles = {QStringLiteral("puerto")};

} // namespace

int ordenGrabar(const QStringList &argumentos)
{
    LineaDeOrden linea(
        QStringLiteral("grabar"),
        kOpcionesGrabacion +
            QList<QCommandLineOption>{
                QCommandLineOption(QStringLiteral("parrafo"), QString(), QStringLiteral("K")),
                QCommandLineOption(QStringLiteral("texto"), QString(), QStringLiteral("TEXTO")),
                QCommandLineOption(QStringLiteral("fuente"), QString(), QStringLiteral("F")),
                QCommandLineOption(QStringLiteral("separacion"), QString(), QStringLiteral("S")),
                QCommandLineOption(QStringLiteral("espacio"), QString(), QStringLiteral("E"))},
        kRepetibles);
    if (const auto fin = linea.leer(argumentos))
        return *fin;
    const bool conTexto = linea.tiene(QStringLiteral("texto"));
    const QStringList pos = linea.posicionales();
    // The two forms exclude each other. --texto takes no file, needs --fuente and refuses
    // --parrafo. A message file must be the only positional and refuses the options of --texto.
    if (conTexto) {
        if (!pos.isEmpty())
            return linea.errorDeUso(QStringLiteral("con --texto no se da un archivo de mensaje "
                                                   "(sobra \"%1\").")
                                        .arg(pos.first()));
        if (!linea.tiene(QStringLiteral("fuente")))
            return linea.errorDeUso(QStringLiteral("falta --fuente: la fuente del texto."));
        if (linea.tiene(QStringLiteral("parrafo")))
            return linea.errorDeUso(
                QStringLiteral("--parrafo es para un archivo de mensaje, no para --texto."));
    } else {
        if (pos.isEmpty())
            return linea.errorDeUso(QStringLiteral("falta el archivo de mensaje (o --texto)."));
        if (pos.size() > 1)
            return linea.errorDeUso(
                QStringLiteral("sobra \"%1\": se graba un solo mensaje.").arg(pos.at(1)));
        for (const char *nombre : {"fuente", "separacion", "espacio"}) {
            if (linea.tiene(QString::fromLatin1(nombre)))
                return linea.errorDeUso(
                    QStringLiteral("--%1 es para --texto: un mensaje guarda los suyos.")
                        .arg(QString::fromLatin1(nombre)));
        }
    }
    // The ports are checked after the shape of the line, so those faults are told first, and
    // before any message or text is read.
    const auto puertos = puertosPedidos(linea);
    if (!puertos)
        return Invalido;
    const Carpeta carpeta = linea.carpeta();
    Pedido pedido;
    if (conTexto) {
        // The separation may be from 0 to message::MaxSeparation, with the default used when it is
        // not given.
        const auto separacion = linea.numero(QStringLiteral("separacion"), 0,
                                             message::MaxSeparation, message::DefaultSeparation);
        if (!separacion)
            return Invalido;
        const auto espacio = linea.numero(QStringLiteral("espacio"), message::MinSpaceColumns,
                                          message::MaxSpaceColumns, message::DefaultSpaceColumns);
        if (!espacio)
            return Invalido;
        pedido = grabacionTexto(carpeta, linea.valor(QStringLiteral("texto")),
                                linea.valor(QStringLiteral("fuente")), *separacion, *espacio);
    } else if (linea.tiene(QStringLiteral("parrafo"))) {
        // The default of 1 is never used here, since this branch runs only when --parrafo was
        // given.
        const auto parrafo = linea.numero(QStringLiteral("parrafo"), 1, message::MaxParagraphs, 1);
        if (!parrafo)
            return Invalido;
        pedido = grabacionParrafo(carpeta, pos.first(), *parrafo);
    } else {
        // With neither --texto nor --parrafo, the whole message file is recorded.
        pedido = grabacionTotal(carpeta, pos.first());
    }
    return grabar(linea, pedido, *puertos);
}

int ordenTurnero(const QStringList &argumentos)
{
    // turnero takes the recording options and nothing else; its one positional is the style.
    LineaDeOrden linea(QStringLiteral("turnero"), kOpcionesGrabacion, kRepetibles);
    if (const auto fin = linea.leer(argumentos))
        return *fin;
    const auto pos =
        linea.posicionales(1, QStringLiteral("falta el estilo del turnero: 1, 2 o 3."));
    if (!pos)
        return Invalido;
    // The style must be from 1 to recording::TurneroStyles; the error text names 1, 2 or 3.
    const auto estilo = shared::entero(pos->first(), 1, recording::TurneroStyles);
    if (!estilo)
        return linea.errorDeUso(
            QStringLiteral("\"%1\" no es un estilo de turnero: 1, 2 o 3.").arg(pos->first()));
    const auto puertos = puertosPedidos(linea);
    if (!puertos)
        return Invalido;
    // The turnero request then follows the same path as grabar: validity, logs, then every port.
    return grabar(linea, grabacionTurnero(int(*estilo)), *puertos);
}

} // namespace cli
