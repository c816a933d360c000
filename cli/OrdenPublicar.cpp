// publicar: a message, a schedule or an order for the boxes of a fleet, through its broker.
// What a box would refuse is refused here first, before anything is published.

#include "cli/Broker.h"
#include "cli/Entorno.h"
#include "cli/Flota.h"
#include "cli/LineaDeOrden.h"
#include "cli/Ordenes.h"
#include "cli/Pantalla.h"
#include "cli/Pedido.h"
#include "cli/Tanda.h"
#include "message/core/Grabaciones.h"
#include "message/core/mdlArchivos.h"
#include "recording/core/Puertos.h"
#include "recording/core/Turnero.h"
#include "servidor/core/Programacion.h"
#include "shared/core/Archivos.h"
#include "shared/core/Numeros.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>

namespace cli
{

namespace
{

// ordenPublicar checks the command line and builds one of two things. For mensaje and programacion
// it builds a Publicacion holding the exact bytes and their topic. For grabar and turnero it
// builds a JSON order carrying the COM ports and either a message name or a turnero style. Only
// after every local check passes are the broker options read and a SesionBroker opened with the
// wait in seconds. A Publicacion goes through publicarRetenido, which ends on the broker's
// acknowledgement; an order goes through publicarOrden, which gathers each shop's retained estado,
// publishes, and waits for results tagged with a fresh id.
const QString kTienda = QStringLiteral("tienda");
const QString kPuerto = QStringLiteral("puerto");
const QString kEspera = QStringLiteral("espera");
// The retained estado payload that marks a shop as connected; with «todas», only shops whose
// estado is exactly this text are awaited.
const QString kEnLinea = QStringLiteral("en línea");
// The desenlace a shop reports, overall and per port, for a recording with no errors; any other
// text counts as a failure in informarResultado.
const QString kSinErrores = QStringLiteral("sin-errores");

// Default for --espera in seconds; ordenPublicar accepts 1 to 86400 (24 h).
constexpr int EsperaPorOmision = 120;
// 1 MiB, reported to the user as 1024 KiB; compared with the file size before anything is parsed,
// so exactly 1048576 bytes still passes.
constexpr qint64 LimiteProgramacion = 1024 * 1024;

// What goes to the broker: a retained file (a message or the schedule) or an order.
struct Publicacion {
    // Full topic built by temaDe from the shop (or «todas») and a suffix such as mensajes/NAME or
    // programacion.
    QString tema;
    // Exact payload: for a message the file as read, for a schedule what Programacion::bytes()
    // produced after origen was set.
    QByteArray carga;
    QString descripcion; ///< what was published, in a few words
};

// The message file `dado` as a box would open it, refused when it would refuse it. The check
// reads the very bytes that are published.
std::optional<Publicacion> mensaje(const Carpeta &carpeta, const QString &dado,
                                   const QString &tienda)
{
    // simple is the bare file name used for the extension check, the topic and the copy; nombre is
    // the one shown in errors; ruta is the path actually read.
    const Carpeta::Archivo archivo = carpeta.mensaje(dado);
    if (!archivo.simple.endsWith(QLatin1String(".fmg"))) {
        error(QStringLiteral("%1: un mensaje de la flota es un archivo .fmg.").arg(archivo.nombre));
        return std::nullopt;
    }
    QFile f(archivo.ruta);
    if (!f.open(QIODevice::ReadOnly)) {
        error(QStringLiteral("No se puede leer el mensaje \"%1\"").arg(archivo.nombre) +
              shared::conMotivo(f.errorString()));
        return std::nullopt;
    }
    const QByteArray bytes = f.readAll();
    // The bytes are written into a fresh temporary directory under the same simple name and that
    // copy is opened, so the check sees the very buffer that will be published even if the
    // original file changes meanwhile; QTemporaryDir removes the copy when the function returns.
    QTemporaryDir copia;
    QFile leido(copia.filePath(archivo.simple));
    // A short write is a failure, just like an invalid directory or a file that cannot be opened.
    if (!copia.isValid() || !leido.open(QIODevice::WriteOnly) ||
        leido.write(bytes) != bytes.size()) {
        error(QStringLiteral("no se pudo copiar \"%1\" para revisarlo.").arg(archivo.nombre));
        return std::nullopt;
    }
    // Closed before abrirArchivoMensaje reads it, so the buffered data is on disk.
    leido.close();
    const message::MensajeAbierto abierto =
        message::abrirArchivoMensaje(leido.fileName(), archivo.nombre, carpeta.tipografias());
    // Any non-empty error from opening the copy aborts the publication.
    if (!abierto.error.isEmpty()) {
        error(abierto.error + QStringLiteral("\nNada se publicó: las tiendas lo rechazarían."));
        return std::nullopt;
    }
    // The description shows the simple name and the byte count, e.g. a 2048-byte saludo.fmg reads
    // «el mensaje saludo.fmg (2048 bytes)».
    return Publicacion{
        temaDe(tienda, QStringLiteral("mensajes/") + archivo.simple), bytes,
        QStringLiteral("el mensaje %1 (%2 bytes)").arg(archivo.simple).arg(bytes.size())};
}

// The schedule in file `ruta`, checked whole as a box checks it, with who publishes it and
// when.
std::optional<Publicacion> programacion(const QString &ruta, const QString &tienda)
{
    const QString nombre = QDir::toNativeSeparators(ruta);
    QFile f(shared::rutaAbsoluta(ruta));
    if (!f.open(QIODevice::ReadOnly)) {
        error(QStringLiteral("No se puede leer la programación \"%1\"").arg(nombre) +
              shared::conMotivo(f.errorString()));
        return std::nullopt;
    }
    // The size is checked after opening and before reading, so an oversized file is never loaded.
    if (f.size() > LimiteProgramacion) {
        error(QStringLiteral("%1: una programación no pasa de %2 KiB.")
                  .arg(nombre)
                  .arg(LimiteProgramacion / 1024));
        return std::nullopt;
    }
    QStringList errores;
    // On failure leer returns nothing and fills errores; each entry is printed with the file name
    // in front, then one closing refusal line.
    auto p = servidor::Programacion::leer(f.readAll(), &errores);
    if (!p) {
        for (const QString &e : std::as_const(errores))
            error(nombre + QStringLiteral(": ") + e);
        error(QStringLiteral("Nada se publicó: las tiendas la rechazarían."));
        return std::nullopt;
    }
    // origen records the publishing shop (or «todas») and the current UTC time; it is set before
    // bytes() is called, so the payload is produced afterwards.
    p->origen = servidor::Origen{tienda, QDateTime::currentDateTimeUtc()};
    // Plural: 1 sign gives «la programación de 1 cartel», 3 give «la programación de 3 carteles»;
    // 0 also takes «es».
    return Publicacion{temaDe(tienda, QStringLiteral("programacion")), p->bytes(),
                       QStringLiteral("la programación de %1 cartel%2")
                           .arg(p->carteles.size())
                           .arg(p->carteles.size() == 1 ? QString() : QStringLiteral("es"))};
}

// Id for an order: UTC time as yyyyMMdd'T'HHmmss, a dash, and a random 32-bit number in lowercase
// hex, left-padded with zeros to 8 digits; the random part separates two orders sent within the
// same second.
QString nuevoId()
{
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss")) +
           QLatin1Char('-') +
           QString::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, u'0');
}

// A retained file: published once the session is up, done when the broker acknowledges it.
int publicarRetenido(SesionBroker &sesion, const Publicacion &p)
{
    // Starts negative, the range that publicar uses for a refusal, so no acknowledgement is taken
    // as ours before the publish call has stored its real id.
    int id = -2;
    // Every acknowledgement from the client arrives here; only the one whose mid equals the id
    // returned by publicar ends the session with Bien.
    QObject::connect(&sesion.cliente(), &servidor::ClienteMqtt::publicado, &sesion, [&](int mid) {
        if (mid != id)
            return;
        escribir(entorno().salida,
                 QStringLiteral("Publicación hecha en %1: %2. El broker la guarda para las "
                                "tiendas que se conecten después.\n")
                     .arg(p.tema, p.descripcion));
        sesion.terminar(Bien);
    });
    return sesion.ejecutar(
        [&] {
            // QoS 1 with the retain flag, so the broker acknowledges the payload and keeps it; a
            // negative id means the client refused it outright and the session ends with
            // SinBroker.
            id = sesion.cliente().publicar(p.tema, p.carga, 1, true);
            if (id < 0) {
                error(QStringLiteral("el cliente MQTT no aceptó publicar en %1.").arg(p.tema));
                sesion.terminar(SinBroker);
            }
        },
        [&] {
            // Second handler: runs when no acknowledgement came within sesion.esperaS() seconds,
            // and reports SinBroker.
            error(QStringLiteral("el broker no confirmó la publicación en %1 s.")
                      .arg(sesion.esperaS()));
            return int(SinBroker);
        });
}

// One shop's outcome of the order.
struct Respuesta {
    // Filled from informarResultado; fin() needs every answering shop to have it true.
    bool bien = false;
};

// The lines of one shop's outcome: one per sign, as `cartel grabar` gives its advice, or why
// the order was refused. Whether every sign recorded without errors.
bool informarResultado(const QJsonObject &r)
{
    const QString tienda = r.value(QStringLiteral("tienda")).toString();
    const QString desenlace = r.value(QStringLiteral("desenlace")).toString();
    const QString causa = r.value(QStringLiteral("causa")).toString();
    const QJsonArray puertos = r.value(QStringLiteral("puertos")).toArray();
    QString texto;
    // Overall success needs the shop's desenlace to be sin-errores and at least one port; the loop
    // below then also requires each port to report sin-errores.
    bool bien = desenlace == kSinErrores && !puertos.isEmpty();
    // A header line is written only for a refused order or one with no ports. Example: desenlace
    // «rechazada» with causa «sin espacio» gives «centro: orden rechazada: sin espacio».
    if (desenlace == QLatin1String("rechazada") || puertos.isEmpty())
        texto = QStringLiteral("%1: orden %2%3\n")
                    .arg(tienda,
                         desenlace == QLatin1String("rechazada") ? QStringLiteral("rechazada")
                                                                 : desenlace,
                         causa.isEmpty() ? QString() : QStringLiteral(": ") + causa);
    for (const QJsonValue &v : puertos) {
        const QJsonObject p = v.toObject();
        // Each port's text falls back from consejo to resumen to the port's own desenlace, so a
        // line is printed even for a bare outcome.
        QString consejo = p.value(QStringLiteral("consejo")).toString();
        if (consejo.isEmpty())
            consejo = p.value(QStringLiteral("resumen")).toString();
        if (consejo.isEmpty())
            consejo = p.value(QStringLiteral("desenlace")).toString();
        bien = bien && p.value(QStringLiteral("desenlace")).toString() == kSinErrores;
        // Example: tienda centro, puerto 3, resumen «grabado» and no consejo gives «centro COM3:
        // grabado».
        texto += QStringLiteral("%1 COM%2: %3\n")
                     .arg(tienda)
                     .arg(p.value(QStringLiteral("puerto")).toInt())
                     .arg(consejo);
    }
    // All lines of one shop are written in a single call.
    escribir(entorno().salida, texto);
    return bien;
}

// An order: the shops that should answer are known first (the retained estados), then the
// order goes out and each shop's outcome is awaited by the order's id.
int publicarOrden(SesionBroker &sesion, const QString &tienda, QJsonObject orden)
{
    // The fresh id goes into the order, so results of earlier orders on the same topics are
    // ignored.
    const QString id = nuevoId();
    orden[QStringLiteral("id")] = id;
    // With tiendaTodas() the order is published under that name, and results from any shop are
    // accepted.
    const bool todas = tienda == tiendaTodas();
    QMap<QString, QString> estados;      // shop -> its retained estado
    QSet<QString> esperadas;             // the shops whose outcome is awaited
    QMap<QString, Respuesta> respuestas; // the shops that answered
    // Becomes true only once publicar has accepted the order; until then results are ignored and
    // quizaTerminar cannot end the session.
    bool publicada = false;
    // Bien needs at least one answer and every answer good; with no answers it is Mal. With
    // «todas», respuestas may also hold shops that were not awaited, and their outcome counts too.
    const auto fin = [&] {
        bool bien = !respuestas.isEmpty();
        for (const Respuesta &r : std::as_const(respuestas))
            bien = bien && r.bien;
        return bien ? Bien : Mal;
    };
    // Called after each accepted result; it ends the session once every awaited shop has answered,
    // and extra answers from shops not awaited never delay it.
    const auto quizaTerminar = [&] {
        if (!publicada)
            return;
        for (const QString &t : std::as_const(esperadas))
            if (!respuestas.contains(t))
                return;
        sesion.terminar(fin());
    };
    QObject::connect(&sesion.cliente(), &servidor::ClienteMqtt::mensaje, &sesion,
                     [&](const QString &tema, const QByteArray &carga) {
                         const QString de = tiendaDelTema(tema);
                         // Messages whose topic names no shop are dropped.
                         if (de.isEmpty())
                             return;
                         // Retained estados that arrive before enviar decide whom to await;
                         // estados arriving later are stored but no longer read.
                         if (tema == temaDe(de, QStringLiteral("estado"))) {
                             estados[de] = QString::fromUtf8(carga);
                             return;
                         }
                         // Results that come before the order is published cannot carry its id, so
                         // they are skipped.
                         if (!publicada || tema != temaDe(de, QStringLiteral("resultados")))
                             return;
                         const QJsonObject r = QJsonDocument::fromJson(carga).object();
                         // A result counts only with this order's id, only once per shop, and, for
                         // a single shop, only from that shop; unparsable JSON gives an empty
                         // object whose id never matches.
                         if (r.value(QStringLiteral("id")).toString() != id ||
                             respuestas.contains(de) || (!todas && de != tienda))
                             return;
                         respuestas[de].bien = informarResultado(r);
                         quizaTerminar();
                     });
    const auto enviar = [&] {
        // With «todas», only shops whose latest estado is exactly «en línea» are awaited; a single
        // named shop is awaited whatever its estado.
        if (todas) {
            for (auto e = estados.cbegin(); e != estados.cend(); ++e)
                if (e.value() == kEnLinea)
                    esperadas.insert(e.key());
        } else {
            esperadas.insert(tienda);
        }
        const QByteArray carga = QJsonDocument(orden).toJson(QJsonDocument::Compact);
        // QoS 1 without the retain flag, on the orders topic of the shop or of «todas».
        if (sesion.cliente().publicar(temaDe(tienda, QStringLiteral("ordenes")), carga, 1, false) <
            0) {
            error(QStringLiteral("el cliente MQTT no aceptó publicar la orden."));
            sesion.terminar(SinBroker);
            return;
        }
        publicada = true;
        QString aviso;
        // The order has gone out, but with no shop to await, the session ends at once with Mal.
        if (todas && esperadas.isEmpty()) {
            escribir(entorno().salida,
                     QStringLiteral("Orden %1 publicada para todas las tiendas, pero ninguna está "
                                    "en línea: cada una la hará al volver a conectarse.\n")
                         .arg(id));
            sesion.terminar(Mal);
            return;
        }
        if (todas)
            aviso = QStringLiteral("Orden %1 publicada para todas las tiendas; se esperan los "
                                   "resultados de las %2 en línea (hasta %3 s).\n")
                        .arg(id)
                        .arg(esperadas.size())
                        .arg(sesion.esperaS());
        else if (estados.value(tienda) != kEnLinea)
            aviso = QStringLiteral("Orden %1 publicada para la tienda %2, que no está en línea: "
                                   "la hará al volver a conectarse; se espera su resultado "
                                   "(hasta %3 s).\n")
                        .arg(id, tienda)
                        .arg(sesion.esperaS());
        else
            aviso = QStringLiteral("Orden %1 publicada para la tienda %2; se espera su resultado "
                                   "(hasta %3 s).\n")
                        .arg(id, tienda)
                        .arg(sesion.esperaS());
        escribir(entorno().salida, aviso);
    };
    return sesion.ejecutar(
        [&] {
            // Both subscriptions use + for the shop, so the handler above receives every shop's
            // estado and results; they are made before enviar is scheduled.
            sesion.cliente().suscribir(QStringLiteral("cartel/+/estado"), 1);
            sesion.cliente().suscribir(QStringLiteral("cartel/+/resultados"), 1);
            // enviar is handed to despuesDeRetenidos so that estados already holds the retained
            // states when it picks whom to await.
            sesion.despuesDeRetenidos(enviar);
        },
        [&] {
            // On timeout, each awaited shop without an answer gets its own line, sorted by name;
            // the result is Mal even if some shops did answer.
            QStringList faltan;
            for (const QString &t : std::as_const(esperadas))
                if (!respuestas.contains(t))
                    faltan << t;
            faltan.sort();
            for (const QString &t : std::as_const(faltan))
                escribir(
                    entorno().salida,
                    QStringLiteral("%1: sin respuesta en %2 s.\n").arg(t).arg(sesion.esperaS()));
            // publicada is still false here when enviar never ran within the wait, which the
            // message puts down to the estados not arriving.
            if (!publicada)
                error(QStringLiteral("el broker no devolvió los estados de las tiendas en %1 s.")
                          .arg(sesion.esperaS()));
            return int(Mal);
        });
}

} // namespace

int ordenPublicar(const QStringList &argumentos)
{
    // Broker options plus --tienda, --puerto and --espera; kPuerto is also named in the third
    // argument, and numerosDePuerto later reads it as a list of numbers.
    LineaDeOrden linea(QStringLiteral("publicar"),
                       opcionesDeBroker() +
                           QList<QCommandLineOption>{
                               QCommandLineOption(kTienda, QString(), QStringLiteral("NOMBRE")),
                               QCommandLineOption(kPuerto, QString(), QStringLiteral("N")),
                               QCommandLineOption(kEspera, QString(), QStringLiteral("S"))},
                       {kPuerto});
    // A value from leer ends the command with that value.
    if (const auto fin = linea.leer(argumentos))
        return *fin;
    const QStringList pos = linea.posicionales();
    const QString que = pos.value(0);
    if (que != QLatin1String("mensaje") && que != QLatin1String("programacion") &&
        que != QLatin1String("grabar") && que != QLatin1String("turnero"))
        return linea.errorDeUso(
            que.isEmpty()
                ? QStringLiteral("falta qué publicar: mensaje, programacion, grabar o turnero.")
                : QStringLiteral("\"%1\" no se publica: mensaje, programacion, grabar o turnero.")
                      .arg(que));
    // The second positional is required; the missing-argument text depends on the kind, and
    // posicionales(2, …) yields nothing when it is absent.
    const auto dos = linea.posicionales(
        2, que == QLatin1String("mensaje")        ? QStringLiteral("falta el archivo de mensaje.")
           : que == QLatin1String("programacion") ? QStringLiteral("falta el archivo de la "
                                                                   "programación.")
           : que == QLatin1String("grabar")       ? QStringLiteral("falta el mensaje a grabar.")
                                            : QStringLiteral("falta el estilo del turnero: 1, "
                                                             "2 o 3."));
    if (!dos)
        return Invalido;
    const QString dado = dos->at(1);
    // --tienda is required for every kind; «todas» skips motivoTienda, and any other name must
    // pass it.
    if (!linea.tiene(kTienda))
        return linea.errorDeUso(
            QStringLiteral("falta --tienda NOMBRE: la tienda, o «todas» para todas."));
    const QString tienda = linea.valor(kTienda);
    if (tienda != tiendaTodas())
        if (const QString motivo = motivoTienda(tienda); !motivo.isEmpty())
            return linea.errorDeUso(QStringLiteral("--tienda: ") + motivo +
                                    QStringLiteral(" Para todas las tiendas: --tienda todas."));
    const bool esOrden = que == QLatin1String("grabar") || que == QLatin1String("turnero");
    // --puerto is refused for mensaje and programacion.
    if (!esOrden && linea.tiene(kPuerto))
        return linea.errorDeUso(
            QStringLiteral("--puerto es para una orden (grabar o turnero): %1 se publica para "
                           "los carteles que cada tienda elige.")
                .arg(que == QLatin1String("mensaje") ? QStringLiteral("un mensaje")
                                                     : QStringLiteral("la programación")));
    // An out-of-range or non-numeric --espera makes numero return nothing, and the command ends
    // with Invalido.
    const auto espera = linea.numero(kEspera, 1, 24 * 3600, EsperaPorOmision);
    if (!espera)
        return Invalido;

    // Exactly one of the two is filled: retenido for mensaje and programacion, orden for grabar
    // and turnero.
    std::optional<Publicacion> retenido;
    QJsonObject orden;
    if (que == QLatin1String("mensaje")) {
        retenido = mensaje(linea.carpeta(), dado, tienda);
        if (!retenido)
            return Invalido;
    } else if (que == QLatin1String("programacion")) {
        retenido = programacion(dado, tienda);
        if (!retenido)
            return Invalido;
    } else {
        // The ports go into the order as a JSON array of integers, e.g. ports 3 and 5 become
        // [3,5].
        const auto puertos = numerosDePuerto(
            linea, QStringLiteral("falta --puerto N: el número COM del cartel en cada tienda."));
        if (!puertos)
            return Invalido;
        QJsonArray lista;
        for (const int n : *puertos)
            lista << n;
        orden[QStringLiteral("puertos")] = lista;
        if (que == QLatin1String("grabar")) {
            // The box looks the name up among the fleet's messages, then its own.
            const QString nombre = message::mdlArchivos::completarNombre(dado);
            // dado must be a bare name with no folder, and the completed name must end in .fmg;
            // the completed name, not dado, goes into the order.
            if (!shared::esNombreSimple(dado) || !nombre.endsWith(QLatin1String(".fmg")))
                return linea.errorDeUso(
                    QStringLiteral("\"%1\": una orden nombra un mensaje .fmg sin carpeta: cada "
                                   "tienda lo busca entre los de la flota y los suyos.")
                        .arg(dado));
            orden[QStringLiteral("grabar")] = nombre;
        } else {
            // The style must be an integer from 1 to recording::TurneroStyles.
            const auto estilo = shared::entero(dado, 1, recording::TurneroStyles);
            if (!estilo)
                return linea.errorDeUso(
                    QStringLiteral("\"%1\" no es un estilo de turnero: 1, 2 o 3.").arg(dado));
            orden[QStringLiteral("turnero")] = int(*estilo);
        }
    }
    // Broker options are read only now, after every local check, so a bad argument never opens a
    // connection.
    const auto opciones = leerBroker(linea, QStringLiteral("publicar"));
    if (!opciones)
        return Invalido;
    // *espera is the wait in seconds that sesion.esperaS() reports in the messages above.
    SesionBroker sesion(*opciones, *espera);
    // orden is used only when retenido is empty, that is for grabar and turnero.
    return retenido ? publicarRetenido(sesion, *retenido) : publicarOrden(sesion, tienda, orden);
}

} // namespace cli
