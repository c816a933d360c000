// Measures a fleet over MQTT as programs: a Mosquitto broker of its own on 127.0.0.1 (a free
// port), N boxes (`cartel servir --mqtt ... --tienda tK`, each in a working folder of its own
// with 2 virtual signs at line speed on COM1 and COM2), and this program publishing to all of
// them. Each run publishes a message that fills the sign to cartel/todas/mensajes/ and an
// order to record it into COM1 and COM2 to cartel/todas/ordenes, and takes the time from the
// message's publish to the last box's outcome, every sign's outcome checked. That time is set
// against one sign's recording of the same message by `cartel grabar` alone (its wall time,
// start to exit). Also the broker's and the boxes' CPU time in each run (the kernel's per-task
// run time) and their peak memory (VmHWM). Prints figures; judges none.
//   banco_flota CARTEL CARTEL_VIRTUAL [--veces N] [--cajas N] [--mosquitto RUTA]
//     (3 runs, 20 boxes, /usr/sbin/mosquitto by default)

#include "bench/Procesos.h"
#include "message/core/mdlArchivos.h"
#include "servidor/core/Mqtt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#ifndef DATOS_CARTEL
#error "DATOS_CARTEL names the build's folder of shipped files"
#endif

namespace
{

using banco::ahora;
using banco::Cartel;
using banco::estadoKb;
using banco::Falla;
using banco::fallar;
using banco::mediana;
using banco::Proceso;

// medir runs everything in one order: it times `cartel grabar` alone against one virtual sign to
// get the base, starts the broker, then the boxes with their signs, and publishes only after every
// box has said "en línea". The MQTT client's two lambdas write into counters that medir resets
// before each run, and they run when esperarHasta pumps the event loop. Every failure throws Falla
// through fallar, and as the stack unwinds the Proceso and Cartel destructors stop each child
// started so far. The runs without the fleet read each box's `mensajes/flota/lleno-1.fmg`, the
// name the first fleet run publishes, so they come after the fleet runs.
const QString Fuente = QStringLiteral("estandar.ffg");
// Sets both the COM numbers each box gets (1 to Carteles) and the count of signs that must finish
// "sin-errores", numeroCajas × Carteles, e.g. 20 × 2 = 40.
constexpr int Carteles = 2;        ///< virtual signs per box, COM1 and COM2
constexpr double EsperaCajas = 60; ///< s for every box to be "en línea"
// Seconds, used both as milliseconds (× 1000) for Proceso::esperar and as seconds for
// esperarHasta: the limit for a lone recording, for every box's answer in a run, and for each
// recording without the fleet.
constexpr double EsperaGrabar = 300;

/// A TCP port on 127.0.0.1 that nothing listens on now: the system's choice for port 0.
quint16 puertoLibre()
{
    // Binding with sin_port left at 0 lets the kernel pick a free loopback port, and getsockname
    // reads back which one. The socket is closed before mosquitto binds the number.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t largo = sizeof a;
    // When socket fails, the short-circuit skips bind and getsockname and goes straight to fallar.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &largo) != 0)
        fallar(QStringLiteral("no se encontró un puerto libre en 127.0.0.1"));
    ::close(fd);
    return ntohs(a.sin_port);
}

/// Whether something accepts connections on 127.0.0.1:`puerto`.
bool atiende(quint16 puerto)
{
    // A blocking connect; on loopback it is refused at once when nothing listens, so each look is
    // quick.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(puerto);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool si = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    if (fd >= 0)
        ::close(fd);
    return si;
}

/// Runs the event loop until `listo` holds; false when `segundos` pass first. It sleeps between
/// events (a timer wakes it to look at the clock), so that the benchmark's own process takes no
/// processor from the boxes and signs it measures.
template <typename F> bool esperarHasta(F listo, double segundos)
{
    // The deadline is checked only between events, so it can be passed by up to one event's
    // handling.
    const double limite = ahora() + segundos;
    QTimer despertador;
    // Without this 50 ms timer, WaitForMoreEvents could block forever while nothing happens and
    // the deadline would never be checked.
    despertador.start(50);
    // `listo` is checked before the clock, so a condition already true returns true even when
    // `segundos` is 0.
    while (!listo()) {
        if (ahora() >= limite)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Copies only the plain files at the top of `origen`, not subfolders. QFile::copy does not
// overwrite, so copying into a folder that already has the files fails.
void copiarCarpeta(const QString &origen, const QString &destino)
{
    QDir().mkpath(destino);
    const QDir o(origen);
    for (const QString &f : o.entryList(QDir::Files))
        if (!QFile::copy(o.filePath(f), QDir(destino).filePath(f)))
            fallar(QStringLiteral("no se pudo copiar %1").arg(o.filePath(f)));
}

/// One sign's recording of `mensaje` by `cartel grabar` alone, start to exit, in seconds.
double grabarSolo(const QString &cartel, const QString &programaVirtual, const QString &carpeta,
                  const QString &mensaje)
{
    // The Cartel constructor returns only once the sign says it is ready, so the time taken after
    // it leaves out the sign's start.
    Cartel cartelVirtual(programaVirtual, carpeta, 1);
    const QString salida = QDir(carpeta).filePath(QStringLiteral("salida-grabar.txt"));
    const double t0 = ahora();
    Proceso grabar({cartel, QStringLiteral("grabar"), mensaje, QStringLiteral("--puerto"),
                    QStringLiteral("1"), QStringLiteral("--carpeta"), carpeta},
                   carpeta, salida);
    // On a timeout, fallar throws and the Proceso destructor stops `grabar`.
    const std::optional<int> estado = grabar.esperar(int(EsperaGrabar * 1000));
    const double t = ahora() - t0;
    if (!estado || !WIFEXITED(*estado) || WEXITSTATUS(*estado) != 0)
        fallar(QStringLiteral("cartel grabar no grabó el mensaje (vea %1)").arg(salida));
    // The sign is stopped every run so that the next run's Cartel on COM1 starts fresh, its memory
    // file removed by its constructor.
    cartelVirtual.detener();
    return t;
}

// `carteles` is declared before `servir`, so when a Caja is destroyed its `cartel servir` is
// stopped before the signs it drives.
struct Caja {
    std::vector<std::unique_ptr<Cartel>> carteles;
    std::unique_ptr<Proceso> servir;
};

// Proceso::cpu reads cumulative run time from /proc, so callers take the difference between two
// readings to get one run's share.
double cpuCajas(const std::vector<Caja> &cajas)
{
    double total = 0;
    for (const Caja &c : cajas)
        total += c.servir->cpu();
    return total;
}

double cpuCarteles(const std::vector<Caja> &cajas)
{
    double total = 0;
    for (const Caja &c : cajas)
        for (const auto &s : c.carteles)
            total += s->cpu();
    return total;
}

/// The machine's load: the other programs the figures share it with.
QString carga()
{
    // The first three fields of /proc/loadavg, the 1, 5 and 15 minute averages; "?" when the file
    // cannot be read.
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly)
               ? QString::fromLatin1(f.readAll().split(' ').mid(0, 3).join(' '))
               : QStringLiteral("?");
}

int medir(int argc, char **argv)
{
    const char *uso =
        "uso: banco_flota CARTEL CARTEL_VIRTUAL [--veces N] [--cajas N] [--mosquitto RUTA]";
    if (argc < 3)
        fallar(QString::fromLatin1(uso));
    const QString cartel = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString programaVirtual = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    int veces = 3;
    int numeroCajas = 20;
    QString mosquitto = QStringLiteral("/usr/sbin/mosquitto");
    // Options come in pairs. A trailing option with no value, an unknown option, a value toInt
    // rejects, or a count below 1 (e.g. `--cajas 0`) all end in the usage message.
    for (int i = 3; i < argc; i += 2) {
        const QByteArray opcion(argv[i]);
        if (i + 1 >= argc)
            fallar(QString::fromLatin1(uso));
        bool ok = true;
        if (opcion == "--veces")
            veces = QByteArray(argv[i + 1]).toInt(&ok);
        else if (opcion == "--cajas")
            numeroCajas = QByteArray(argv[i + 1]).toInt(&ok);
        else if (opcion == "--mosquitto")
            mosquitto = QString::fromLocal8Bit(argv[i + 1]);
        else
            ok = false;
        if (!ok || veces < 1 || numeroCajas < 1)
            fallar(QString::fromLatin1(uso));
    }
    // Checked up front so that a wrong path fails before any folder or process is made.
    for (const QString &programa : {cartel, programaVirtual, mosquitto})
        if (!QFileInfo(programa).isExecutable())
            fallar(QStringLiteral("no hay un programa en %1").arg(programa));

    // Removed when it is destroyed; it is declared before the broker and the boxes, so it goes
    // after they are stopped.
    QTemporaryDir temporal;
    if (!temporal.isValid())
        fallar(QStringLiteral("no se pudo crear una carpeta temporal"));
    const QDir raiz(temporal.path());
    const QString datos = QStringLiteral(DATOS_CARTEL);

    // The message that fills the sign, as published and as recorded alone.
    const QString solo = raiz.filePath(QStringLiteral("solo"));
    // The message is built once from the shipped fonts, saved, and read back, so every run, alone
    // or in the fleet, uses the same bytes.
    copiarCarpeta(datos + QStringLiteral("/tipografias"), solo + QStringLiteral("/tipografias"));
    QDir().mkpath(solo + QStringLiteral("/mensajes"));
    const message::Mensaje lleno =
        banco::mensajeLleno(solo + QStringLiteral("/tipografias"), Fuente);
    const QString archivoLleno = solo + QStringLiteral("/mensajes/lleno.fmg");
    if (message::mdlArchivos::GuardarMensaje(archivoLleno, lleno) !=
        shared::FalloEscritura::Ninguno)
        fallar(QStringLiteral("no se pudo escribir el mensaje"));
    QFile archivo(archivoLleno);
    if (!archivo.open(QIODevice::ReadOnly))
        fallar(QStringLiteral("no se pudo leer el mensaje"));
    const QByteArray bytesLleno = archivo.readAll();

    std::printf("un cartel, cartel grabar solo (%lld párrafos, %d unidades de columna, %lld "
                "bytes de archivo):",
                static_cast<long long>(lleno.paragraphs.size()),
                message::CapacidadOcupada(lleno.paragraphs, lleno.joined),
                static_cast<long long>(bytesLleno.size()));
    // Flushed so that each run's figure shows while the next one is still going.
    std::fflush(stdout);
    std::vector<double> soloS;
    for (int r = 0; r < veces; ++r) {
        soloS.push_back(grabarSolo(cartel, programaVirtual, solo, archivoLleno));
        std::printf(" %.3f s", soloS.back());
        std::fflush(stdout);
    }
    // The base every later figure is divided by.
    const double base = mediana(soloS);
    std::printf("; mediana %.3f s (carga del equipo %s)\n", base, qPrintable(carga()));
    std::fflush(stdout);

    // The broker, on loopback only, keeping nothing on disk.
    const quint16 puerto = puertoLibre();
    const QString conf = raiz.filePath(QStringLiteral("mosquitto.conf"));
    {
        QFile f(conf);
        if (!f.open(QIODevice::WriteOnly))
            fallar(QStringLiteral("no se pudo escribir %1").arg(conf));
        // Written in a block so that the file is closed before mosquitto reads it.
        f.write(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\npersistence false\n"
                               "max_queued_messages 10000\n")
                    .arg(puerto)
                    .toUtf8());
    }
    // The broker's output and errors go to mosquitto.log, named in the failure message. Readiness
    // is a successful connect within 10 s.
    Proceso broker({mosquitto, QStringLiteral("-c"), conf}, raiz.path(),
                   raiz.filePath(QStringLiteral("mosquitto.log")));
    if (!esperarHasta([&] { return atiende(puerto); }, 10))
        fallar(QStringLiteral("mosquitto no atiende en 127.0.0.1:%1 (vea %2)")
                   .arg(puerto)
                   .arg(raiz.filePath(QStringLiteral("mosquitto.log"))));
    const QString url = QStringLiteral("mqtt://127.0.0.1:%1").arg(puerto);

    // The boxes.
    std::vector<Caja> cajas(static_cast<std::size_t>(numeroCajas));
    const double t0Cajas = ahora();
    for (int k = 0; k < numeroCajas; ++k) {
        // The folder and the `--tienda` name are both tK.
        const QString dir = raiz.filePath(QStringLiteral("t%1").arg(k));
        copiarCarpeta(datos + QStringLiteral("/tipografias"), dir + QStringLiteral("/tipografias"));
        QDir().mkpath(dir + QStringLiteral("/mensajes"));
        Caja &caja = cajas[std::size_t(k)];
        for (int c = 1; c <= Carteles; ++c)
            caja.carteles.push_back(std::make_unique<Cartel>(programaVirtual, dir, c));
        caja.servir = std::make_unique<Proceso>(
            QStringList{cartel, QStringLiteral("servir"), QStringLiteral("--escuchar"),
                        QStringLiteral("127.0.0.1:0"), QStringLiteral("--carpeta"), dir,
                        QStringLiteral("--mqtt"), url, QStringLiteral("--tienda"),
                        QStringLiteral("t%1").arg(k)},
            dir, dir + QStringLiteral("/servir.log"));
    }

    servidor::OpcionesMqtt opciones;
    opciones.host = QStringLiteral("127.0.0.1");
    opciones.puerto = puerto;
    opciones.idCliente = QStringLiteral("banco-flota");
    opciones.sesionLimpia = true;
    servidor::ClienteMqtt cliente(opciones);
    QSet<QString> enLinea;
    QString idOrden;
    int respuestas = 0;
    int sinErrores = 0;
    QStringList fallas;
    double ultima = 0;
    std::vector<double> segundosCartel; // each sign's recording as its box measured it
    // Subscribing on every connection renews the subscriptions after a reconnect, which a clean
    // session would otherwise drop.
    QObject::connect(&cliente, &servidor::ClienteMqtt::conectadoAlBroker, [&] {
        cliente.suscribir(QStringLiteral("cartel/+/estado"), 1);
        cliente.suscribir(QStringLiteral("cartel/+/resultados"), 1);
    });
    QObject::connect(
        &cliente, &servidor::ClienteMqtt::mensaje,
        [&](const QString &tema, const QByteArray &carga) {
            // Only topics of three parts, cartel/<name>/estado or cartel/<name>/resultados, are
            // handled.
            const QStringList partes = tema.split(QLatin1Char('/'));
            if (partes.size() != 3)
                return;
            if (partes[2] == QLatin1String("estado")) {
                // Any other status removes the box. The set counts each name once, so a repeated
                // "en línea" does not inflate the count the wait compares.
                if (carga == "en línea")
                    enLinea.insert(partes[1]);
                else
                    enLinea.remove(partes[1]);
                return;
            }
            const QJsonObject r = QJsonDocument::fromJson(carga).object();
            // Results carrying another order's id, such as a late answer to an earlier run, are
            // dropped.
            if (partes[2] != QLatin1String("resultados") ||
                r.value(QStringLiteral("id")).toString() != idOrden)
                return;
            // Overwritten by every counted answer, so after the wait it holds the last box's
            // arrival, the end of the fleet time.
            ultima = ahora();
            ++respuestas;
            // Each sign's entry adds its own seconds and is counted as a success or listed with
            // its advice.
            for (const QJsonValue &p : r.value(QStringLiteral("puertos")).toArray()) {
                segundosCartel.push_back(p[QStringLiteral("segundos")].toDouble());
                if (p[QStringLiteral("desenlace")].toString() == QLatin1String("sin-errores"))
                    ++sinErrores;
                else
                    fallas << QStringLiteral("%1 COM%2: %3")
                                  .arg(partes[1])
                                  .arg(p[QStringLiteral("puerto")].toInt())
                                  .arg(p[QStringLiteral("consejo")].toString());
            }
            // A box that answers without any sign entries still counts in `respuestas` but adds no
            // success, so the check on `sinErrores` fails with its outcome and cause.
            if (r.value(QStringLiteral("puertos")).toArray().isEmpty())
                fallas << QStringLiteral("%1: %2 %3")
                              .arg(partes[1], r.value(QStringLiteral("desenlace")).toString(),
                                   r.value(QStringLiteral("causa")).toString());
        });
    QString motivo;
    if (!cliente.iniciar(&motivo))
        fallar(QStringLiteral("el cliente MQTT no arrancó: %1").arg(motivo));
    // The first place the event loop runs long enough for the client to connect and the status
    // messages to come in.
    if (!esperarHasta([&] { return enLinea.size() == numeroCajas; }, EsperaCajas))
        fallar(QStringLiteral("solo %1 de %2 cajas en línea en %3 s (vea t*/servir.log)")
                   .arg(enLinea.size())
                   .arg(numeroCajas)
                   .arg(EsperaCajas));
    std::printf("%d cajas con %d carteles virtuales cada una, en línea en %.2f s; broker "
                "mosquitto en 127.0.0.1:%u\n",
                numeroCajas, Carteles, ahora() - t0Cajas, unsigned(puerto));
    std::fflush(stdout);

    std::vector<double> flotaS, cpuBroker, cpuCajasRun, cpuCartelesRun;
    for (int r = 0; r < veces; ++r) {
        // A new file name and order id each run keep one run's answers apart from another's.
        const QString nombre = QStringLiteral("lleno-%1.fmg").arg(r + 1);
        idOrden = QStringLiteral("banco-%1").arg(r + 1);
        respuestas = 0;
        sinErrores = 0;
        fallas.clear();
        segundosCartel.clear();
        // Snapshots taken before publishing; the run's CPU is the difference afterwards.
        const double cpuB0 = broker.cpu();
        const double cpuC0 = cpuCajas(cajas);
        const double cpuS0 = cpuCarteles(cajas);
        // Taken before the message is published, so the fleet time includes delivery through the
        // broker.
        const double t0 = ahora();
        cliente.publicar(QStringLiteral("cartel/todas/mensajes/") + nombre, bytesLleno, 1, true);
        QJsonArray puertos;
        for (int c = 1; c <= Carteles; ++c)
            puertos << c;
        cliente.publicar(QStringLiteral("cartel/todas/ordenes"),
                         QJsonDocument(QJsonObject{{QStringLiteral("id"), idOrden},
                                                   {QStringLiteral("grabar"), nombre},
                                                   {QStringLiteral("puertos"), puertos}})
                             .toJson(QJsonDocument::Compact),
                         1, false);
        if (!esperarHasta([&] { return respuestas == numeroCajas; }, EsperaGrabar))
            fallar(QStringLiteral("%1 de %2 cajas respondieron a la orden en %3 s")
                       .arg(respuestas)
                       .arg(numeroCajas)
                       .arg(EsperaGrabar));
        // Every sign in every box must have finished "sin-errores", e.g. 40 of 40 with the default
        // 20 boxes.
        if (sinErrores != numeroCajas * Carteles)
            fallar(QStringLiteral("%1 de %2 carteles sin errores: %3")
                       .arg(sinErrores)
                       .arg(numeroCajas * Carteles)
                       .arg(fallas.join(QStringLiteral("; "))));
        flotaS.push_back(ultima - t0);
        cpuBroker.push_back(broker.cpu() - cpuB0);
        cpuCajasRun.push_back(cpuCajas(cajas) - cpuC0);
        cpuCartelesRun.push_back(cpuCarteles(cajas) - cpuS0);
        // Sorted so that front and back are the fastest and slowest sign's own time.
        std::sort(segundosCartel.begin(), segundosCartel.end());
        if (segundosCartel.empty())
            fallar(QStringLiteral("las cajas no dieron el tiempo de ningún cartel"));
        std::printf("corrida %d: %d carteles grabados sin errores en %.3f s desde la "
                    "publicación, %.3f veces un cartel solo (la grabación de cada cartel, según "
                    "su caja: de %.3f a %.3f s, mediana %.3f s); CPU del broker %.3f s, de las %d "
                    "cajas %.3f s, de los carteles virtuales %.3f s; carga del equipo %s\n",
                    r + 1, sinErrores, flotaS.back(), flotaS.back() / base, segundosCartel.front(),
                    segundosCartel.back(), mediana(segundosCartel), cpuBroker.back(), numeroCajas,
                    cpuCajasRun.back(), cpuCartelesRun.back(), qPrintable(carga()));
        std::fflush(stdout);
    }
    const double m = mediana(flotaS);
    // The 1.2 goal is printed for the reader; nothing here checks it.
    std::printf("mediana de %d corrida%s: %.3f s para %d carteles en %d cajas contra %.3f s de un "
                "cartel solo: %.3f veces (meta: 1.2 o menos); CPU del broker %.3f s y de las "
                "cajas %.3f s por publicación\n",
                veces, veces == 1 ? "" : "s", m, numeroCajas * Carteles, numeroCajas, base,
                m / base, mediana(cpuBroker), mediana(cpuCajasRun));

    // The same signs without the fleet: one `cartel grabar` per box's folder into its two signs,
    // all started at once while the boxes idle. What this machine gives 2 × N signs on line at
    // once, which the fleet's figure is set against.
    std::vector<double> sinFlotaS;
    for (int r = 0; r < veces; ++r) {
        std::vector<std::unique_ptr<Proceso>> grabaciones;
        const double t0 = ahora();
        // All recordings are started before any is waited on, so they run at the same time. The
        // wall time lasts until the last one ends.
        for (int k = 0; k < numeroCajas; ++k) {
            const QString dir = raiz.filePath(QStringLiteral("t%1").arg(k));
            QStringList argumentos{cartel, QStringLiteral("grabar"),
                                   dir + QStringLiteral("/mensajes/flota/lleno-1.fmg")};
            for (int c = 1; c <= Carteles; ++c)
                argumentos << QStringLiteral("--puerto") << QString::number(c);
            argumentos << QStringLiteral("--carpeta") << dir;
            grabaciones.push_back(
                std::make_unique<Proceso>(argumentos, dir, dir + QStringLiteral("/grabar.log")));
        }
        // Each wait may take up to EsperaGrabar, so a slow machine can wait longer than that in
        // total. A failure names the box's folder.
        for (std::size_t k = 0; k < grabaciones.size(); ++k) {
            const std::optional<int> estado = grabaciones[k]->esperar(int(EsperaGrabar * 1000));
            if (!estado || !WIFEXITED(*estado) || WEXITSTATUS(*estado) != 0)
                fallar(QStringLiteral("cartel grabar no grabó los carteles de t%1 (vea su "
                                      "grabar.log)")
                           .arg(k));
        }
        sinFlotaS.push_back(ahora() - t0);
        std::printf("sin la flota, corrida %d: %d cartel grabar a la vez, %d carteles grabados en "
                    "%.3f s, %.3f veces un cartel solo\n",
                    r + 1, numeroCajas, numeroCajas * Carteles, sinFlotaS.back(),
                    sinFlotaS.back() / base);
        std::fflush(stdout);
    }
    // Sets the fleet's median against this median: how much the fleet adds over the same signs
    // driven directly.
    std::printf("sin la flota, mediana: %.3f s, %.3f veces un cartel solo; la flota toma %.3f "
                "veces lo que toman los mismos carteles sin ella\n",
                mediana(sinFlotaS), mediana(sinFlotaS) / base, m / mediana(sinFlotaS));
    std::fflush(stdout);

    // Peak resident memory read while the processes still run, since /proc/PID/status is gone once
    // they are reaped.
    qint64 maxCaja = 0, sumaCajas = 0;
    for (const Caja &c : cajas) {
        const qint64 kb = estadoKb(c.servir->pid(), "VmHWM");
        maxCaja = std::max(maxCaja, kb);
        sumaCajas += kb;
    }
    std::printf("memoria (VmHWM): broker %.1f MB; cada caja hasta %.1f MB, las %d juntas %.1f MB\n",
                double(estadoKb(broker.pid(), "VmHWM")) / 1024, double(maxCaja) / 1024, numeroCajas,
                double(sumaCajas) / 1024);
    std::fflush(stdout);

    // The boxes are stopped before the signs they drive and before the broker they talk to.
    cliente.terminar();
    for (Caja &c : cajas)
        c.servir->detener();
    for (Caja &c : cajas)
        for (auto &s : c.carteles)
            s->detener();
    broker.detener();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Needed for the event loop and the QTimer that esperarHasta uses.
    QCoreApplication app(argc, argv);
    try {
        // When Falla escapes medir, its locals are destroyed before the catch runs, so the
        // children are stopped before the reason is printed.
        return medir(argc, argv);
    } catch (const Falla &falla) {
        std::fprintf(stderr, "banco_flota: %s\n", falla.que.toUtf8().constData());
        return 1;
    }
}
