// `cartel publicar` and `cartel flota`, run inside the test against a Mosquitto broker of the
// test's own on 127.0.0.1. The boxes that answer orders are played by one client of the test,
// which answers for each shop it stands for: what the commands send, what they wait for and
// how they end are checked against it.

#include "cli/Cola.h"
#include "cli/Entorno.h"
#include "cli/Flota.h"
#include "cli/Ordenes.h"
#include "cli/Planificador.h"
#include "message/core/Documento.h"
#include "message/core/Planes.h"
#include "servidor/core/Mqtt.h"
#include "servidor/core/Programacion.h"
#include "tests/support/BrokerDePrueba.h"
#include "tests/support/CartelDePrueba.h"
#include "tests/support/ClienteDePrueba.h"
#include "tests/support/Esperar.h"
#include "tests/support/EstadoDePrueba.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace
{

// The bound every esperarQue in this file waits for, taken from ClienteDePrueba so the test's own
// waits and its clients' waits share one limit.
constexpr int Espera = ClienteDePrueba::Espera;

// The outcome of one command run: its exit status and everything it wrote to its two outputs, each
// read whole after it returned.
struct Corrida {
    // Stays -1 when correr could not run the command at all, and no test expects -1, so a run that
    // never happened cannot pass for an exit of 0.
    int estado = -1;
    QString salida;
    QString errores;
};

// Reads a descriptor whole from its start, whatever offset the command's writes left on it, and
// decodes it as UTF-8; the loop stops at end (0) or on an error (-1), keeping what was read until
// then.
QString leerFd(int fd)
{
    QByteArray todo;
    char trozo[4096];
    ssize_t n = 0;
    // Each pread asks at the offset equal to what is already gathered, so after a first full chunk
    // of 4096 bytes the next read starts at 4096; pread leaves the descriptor's own offset
    // untouched.
    while ((n = ::pread(fd, trozo, sizeof trozo, off_t(todo.size()))) > 0)
        todo.append(trozo, n);
    return QString::fromUtf8(todo);
}

// A command run inside the test in `carpeta`, its outputs caught whole.
Corrida correr(const QString &carpeta, const QStringList &argumentos)
{
    // Anonymous in-memory files hold the outputs without any file on disk; MFD_CLOEXEC keeps them
    // from being inherited across an exec by any program the command starts.
    const int salida = ::memfd_create("salida", MFD_CLOEXEC);
    const int errores = ::memfd_create("errores", MFD_CLOEXEC);
    cli::Entorno entorno;
    entorno.salida = salida;
    entorno.errores = errores;
    // The command resolves its relative paths such as semana.json or mensajes/mala.fmg against the
    // current folder, so it is moved into `carpeta` and put back right after, before anything else
    // in the test runs.
    const QString antes = QDir::currentPath();
    Corrida c;
    // If either memfd could not be made or the folder cannot be entered, nothing runs: estado
    // stays -1 and both outputs stay empty.
    if (salida >= 0 && errores >= 0 && QDir::setCurrent(carpeta)) {
        c.estado = cli::ejecutar(argumentos, entorno);
        QDir::setCurrent(antes);
        c.salida = leerFd(salida);
        c.errores = leerFd(errores);
    }
    ::close(salida);
    ::close(errores);
    return c;
}

// A client of the test, connected as it is made.
struct Cliente : ClienteDePrueba {
    // Set once by the constructor; every test checks it before using the client, since a
    // constructor cannot report the failure itself.
    bool conectado = false;

    explicit Cliente(const servidor::OpcionesMqtt &o) : ClienteDePrueba(o)
    {
        conectado = conectar();
    }
    // A short name over publicarConAcuse, its result handed back as it is.
    bool publicar(const QString &tema, const QByteArray &carga, bool retener)
    {
        return publicarConAcuse(tema, carga, retener);
    }
    // Subscribes to `filtro` and waits until every retained message under it has come: a
    // message of its own on `eco`, published after, comes back after them.
    bool suscribirTodo(const QString &filtro, const QString &eco = QStringLiteral("prueba/eco"))
    {
        // Both subscriptions are asked for before the eco goes out, so the eco cannot overtake the
        // filter's retained messages.
        mqtt.suscribir(filtro, 1);
        mqtt.suscribir(eco, 1);
        // Only messages that arrive after this point are searched, so an eco left over from an
        // earlier call does not end the wait early.
        const qsizetype antes = recibidos.size();
        // The eco is not retained, so nothing of the test's own is left on the broker for later
        // subscribers; if it cannot be published the wait is not even started.
        if (!publicar(eco, "eco", false))
            return false;
        // False when the eco does not come back within Espera, for instance when the user may not
        // write or read the eco topic.
        return esperarQue(
            [&] {
                for (qsizetype i = antes; i < recibidos.size(); ++i)
                    if (recibidos[i].tema == eco)
                        return true;
                return false;
            },
            Espera);
    }
};

// A shop's box as `cartel servir --mqtt` runs it (its queue, schedule and fleet side), in this
// process, in a working folder of the shipped fonts and no message of its own.
struct Caja {
    // Declared in the order they are built: plan takes cola and flota takes both, so moving a
    // declaration would hand a member one not yet constructed.
    cli::Cola cola;
    cli::Planificador plan;
    cli::Flota flota;

    Caja(const QString &carpeta, const QString &tienda, const servidor::OpcionesMqtt &o)
        : cola(carpeta), plan(carpeta, cola), flota(carpeta, tienda, o, cola, plan)
    {
        // The queue uses the durations the test support provides, set before anything is started.
        cola.setDuraciones(duracionesDePrueba());
    }
    // The schedule starts first, then the fleet side; true only if the fleet starts and then
    // reports itself connected within Espera.
    bool iniciar()
    {
        plan.iniciar();
        QString motivo;
        // Short-circuited: when flota.iniciar fails there is no wait, and the reason it gives is
        // dropped.
        return flota.iniciar(&motivo) && esperarQue([&] { return flota.conectado(); }, Espera);
    }
};

// How a shop played by the test answers an order.
enum class Respuesta { Bien, FallaUnCartel, Rechazo, Doble, Callada };
using Respuestas = QHash<QString, Respuesta>;

} // namespace

// Each test function, and each data row, gets a fresh broker from init and loses it in cleanup;
// the temporary folder lives for the whole object and is emptied between them.
class TestPublicar : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Held by pointer so cleanup can destroy it and cadena can stop it early to run a broker of
    // its own instead.
    std::unique_ptr<BrokerDePrueba> m_broker;

    // Options for one client of the test: the broker's URL, a client id of its own so two clients
    // of the test never share one, and a clean session so nothing of one test's subscriptions or
    // queued messages is kept for the next.
    servidor::OpcionesMqtt opciones(const QString &id) const
    {
        QString motivo;
        servidor::OpcionesMqtt o = *servidor::OpcionesMqtt::deUrl(m_broker->url(), &motivo);
        o.idCliente = id;
        o.sesionLimpia = true;
        return o;
    }
    // The folder every command runs in, made by init with mensajes/ejemplo.fmg in it.
    QString carpeta() const { return m_dir.filePath(QStringLiteral("trabajo")); }
    // Appended after each row's own arguments in rechazos, so the command must take --mqtt after
    // the subcommand's words too.
    QStringList broker() const { return {QStringLiteral("--mqtt"), m_broker->url()}; }

    // Shops t1 and t2 in line and t3 off, as the boxes leave their estado; the answers of the
    // shops in line to every order, as `respuestas` says. The orders they received, by shop.
    std::unique_ptr<Cliente> tiendas(const Respuestas &respuestas,
                                     QHash<QString, QList<QJsonObject>> *ordenes)
    {
        // One client with a fixed id plays both t1 and t2, answering on each one's topics; t3 is
        // only a retained state and never answers.
        auto c = std::make_unique<Cliente>(opciones(QStringLiteral("tiendas-de-prueba")));
        if (!c->conectado)
            return nullptr;
        // The states are retained so the command finds them on subscribing, even though they were
        // published before it started.
        for (const char *t : {"t1", "t2"})
            if (!c->publicar(QStringLiteral("cartel/%1/estado").arg(QLatin1String(t)), "en línea",
                             true))
                return nullptr;
        if (!c->publicar(QStringLiteral("cartel/t3/estado"), "fuera de línea", true))
            return nullptr;
        // A plain pointer is captured because c itself is moved out on return; the object does not
        // move, and the connection's context is its mqtt member, so the handler is disconnected
        // when the client is destroyed.
        Cliente *cliente = c.get();
        QObject::connect(
            &c->mqtt, &servidor::ClienteMqtt::mensaje, &c->mqtt,
            [cliente, respuestas, ordenes](const QString &tema, const QByteArray &carga) {
                // Only topics of exactly three parts ending in "ordenes" are orders, such as
                // cartel/t1/ordenes; the eco and the results it publishes itself also arrive here
                // and are ignored.
                const QStringList partes = tema.split(QLatin1Char('/'));
                if (partes.size() != 3 || partes[2] != QLatin1String("ordenes"))
                    return;
                const QJsonObject orden = QJsonDocument::fromJson(carga).object();
                // An order for "todas" is recorded and answered once for t1 and once for t2; one
                // for t3 matches neither and is dropped.
                for (const QString &t : {QStringLiteral("t1"), QStringLiteral("t2")}) {
                    if (partes[1] != t && partes[1] != QLatin1String("todas"))
                        continue;
                    (*ordenes)[t] << orden;
                    // A shop missing from `respuestas` gets the default-constructed value, the
                    // first enumerator Bien, so it answers well.
                    const Respuesta r = respuestas.value(t);
                    if (r == Respuesta::Callada)
                        continue;
                    QJsonArray puertos;
                    for (const QJsonValue &n : orden[QStringLiteral("puertos")].toArray()) {
                        // With FallaUnCartel only port 4 fails: for ports [3, 4] port 3 reports
                        // sin-errores with "Listo." and port 4 sin-respuesta with "El cartel no
                        // responde.".
                        const bool falla = r == Respuesta::FallaUnCartel && n.toInt() == 4;
                        puertos << QJsonObject{
                            {QStringLiteral("puerto"), n.toInt()},
                            {QStringLiteral("desenlace"), falla ? QStringLiteral("sin-respuesta")
                                                                : QStringLiteral("sin-errores")},
                            {QStringLiteral("consejo"),
                             falla ? QStringLiteral("El cartel no responde.")
                                   : QStringLiteral("Listo.")}};
                    }
                    // The order's id is sent back so the command can match the answer to its
                    // order; with one failing sign the whole outcome is sin-respuesta.
                    QJsonObject resultado{
                        {QStringLiteral("id"), orden[QStringLiteral("id")]},
                        {QStringLiteral("tienda"), t},
                        {QStringLiteral("desenlace"), r == Respuesta::FallaUnCartel
                                                          ? QStringLiteral("sin-respuesta")
                                                          : QStringLiteral("sin-errores")},
                        {QStringLiteral("causa"), QString()},
                        {QStringLiteral("puertos"), puertos}};
                    // A refusal replaces the whole answer: no ports, and a cause the "refused" row
                    // expects word for word in the output.
                    if (r == Respuesta::Rechazo)
                        resultado = {{QStringLiteral("id"), orden[QStringLiteral("id")]},
                                     {QStringLiteral("tienda"), t},
                                     {QStringLiteral("desenlace"), QStringLiteral("rechazada")},
                                     {QStringLiteral("causa"),
                                      QStringLiteral("No hay un mensaje \"lunes.fmg\".")},
                                     {QStringLiteral("puertos"), QJsonArray()}};
                    const QString destino = QStringLiteral("cartel/%1/resultados").arg(t);
                    // The command must skip the answer carrying a foreign id and count the
                    // duplicate once, since that row still expects exactly one line per sign and
                    // an exit of 0.
                    if (r == Respuesta::Doble) {
                        // An answer to another order first, then this one's twice.
                        QJsonObject otra = resultado;
                        otra[QStringLiteral("id")] = QStringLiteral("otra");
                        otra[QStringLiteral("desenlace")] = QStringLiteral("rechazada");
                        // Results go out at QoS 1 and not retained, so none is left for a later
                        // command to find.
                        cliente->mqtt.publicar(destino, QJsonDocument(otra).toJson(), 1, false);
                        cliente->mqtt.publicar(destino, QJsonDocument(resultado).toJson(), 1,
                                               false);
                    }
                    // The single answer of every shop that speaks, and for Doble its second copy.
                    cliente->mqtt.publicar(destino, QJsonDocument(resultado).toJson(), 1, false);
                }
            });
        // One wildcard subscription covers every shop's orders, including those for "todas".
        c->mqtt.suscribir(QStringLiteral("cartel/+/ordenes"), 1);
        // The subscription is in place once a message of its own comes back.
        if (!c->suscribirTodo(QStringLiteral("prueba/nada")))
            return nullptr;
        return c;
    }

private Q_SLOTS:
    // Runs before each test function and each data row; without mosquitto every test is skipped
    // rather than failed.
    void init()
    {
        if (!BrokerDePrueba::instalado())
            QSKIP("mosquitto no está instalado en este equipo.");
        QVERIFY(m_dir.isValid());
        m_broker = std::make_unique<BrokerDePrueba>(m_dir.filePath(QStringLiteral("broker")));
        // The broker's files live under the temporary folder, apart from the working folder.
        QVERIFY(m_broker->iniciar());
        QDir dir(carpeta());
        QVERIFY(dir.mkpath(QStringLiteral("mensajes")));
        // QFile::copy does not overwrite an existing file, which is one reason cleanup wipes the
        // folder between runs.
        QVERIFY(QFile::copy(QStringLiteral(DATOS_HECHOS "/mensajes/ejemplo.fmg"),
                            dir.filePath(QStringLiteral("mensajes/ejemplo.fmg"))));
    }
    // The broker is destroyed before its folder is deleted; the temporary folder itself is
    // recreated empty so the next init's mkpath and copy start from nothing.
    void cleanup()
    {
        m_broker.reset();
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    // A message and a schedule stay on the broker for the boxes that connect later: the
    // message's bytes as on disk, the schedule as read, with who it is for and when.
    void retenidos()
    {
        // The first publication names the topic it used on standard output.
        Corrida c = correr(carpeta(), QStringList{"publicar", "--mqtt", m_broker->url(), "--tienda",
                                                  "t1", "mensaje", "ejemplo.fmg"});
        QVERIFY2(c.estado == 0, qPrintable(c.errores));
        QVERIFY(c.salida.contains(QStringLiteral("cartel/t1/mensajes/ejemplo.fmg")));

        // Written to semana.json in the working folder, so the command reads the schedule from
        // disk like any user's file.
        const QByteArray programacion = R"({"zona": "Europe/Madrid", "carteles": [
            {"puerto": 3, "predeterminado": "cierre.fmg",
             "ventanas": [{"dias": [1, 2], "inicio": "22:00", "fin": "02:00",
                           "mensaje": "noche.fmg"}]}]})";
        QFile archivo(QDir(carpeta()).filePath(QStringLiteral("semana.json")));
        QVERIFY(archivo.open(QIODevice::WriteOnly));
        archivo.write(programacion);
        archivo.close();
        // One second earlier than now, so a publication time kept to whole seconds still counts as
        // not before the run.
        const QDateTime antes = QDateTime::currentDateTimeUtc().addSecs(-1);
        c = correr(carpeta(), QStringList{"publicar", "--mqtt", m_broker->url(), "--tienda",
                                          "todas", "programacion", "semana.json"});
        QVERIFY2(c.estado == 0, qPrintable(c.errores));

        // A client that connects only after both commands have ended sees their publications only
        // if they were retained.
        Cliente caja(opciones(QStringLiteral("caja-tardia")));
        QVERIFY(caja.conectado);
        QVERIFY(caja.suscribirTodo(QStringLiteral("cartel/#")));
        QFile ejemplo(QStringLiteral(DATOS_HECHOS "/mensajes/ejemplo.fmg"));
        QVERIFY(ejemplo.open(QIODevice::ReadOnly));
        // Exactly one payload on the message's topic, equal byte for byte to the file copied into
        // the working folder.
        QCOMPARE(caja.todosDe(QStringLiteral("cartel/t1/mensajes/ejemplo.fmg")),
                 QList<QByteArray>{ejemplo.readAll()});
        const QList<QByteArray> publicadas =
            caja.todosDe(QStringLiteral("cartel/todas/programacion"));
        QCOMPARE(publicadas.size(), 1);
        QStringList errores;
        // Both sides go through the same parser, so signs and zone are compared as read, not as
        // bytes; the published form also carries its origen, which the file has not.
        const auto leida = servidor::Programacion::leer(publicadas.first(), &errores);
        QVERIFY2(leida, qPrintable(errores.join(QLatin1Char('\n'))));
        const auto esperada = servidor::Programacion::leer(programacion, &errores);
        QVERIFY(esperada);
        QCOMPARE(leida->carteles, esperada->carteles);
        QCOMPARE(leida->zona, QStringLiteral("Europe/Madrid"));
        // origen is added on publication: the shop it was addressed to, and a time between the
        // start of the run and now.
        QVERIFY(leida->origen);
        QCOMPARE(leida->origen->tienda, QStringLiteral("todas"));
        QVERIFY(leida->origen->publicada >= antes);
        QVERIFY(leida->origen->publicada <= QDateTime::currentDateTimeUtc());
    }

    // What a box would refuse, or a line that is wrong, ends with 2 and publishes nothing.
    void rechazos_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<QString>("error"); // a part of the error output

        // mala.fmg is written by rechazos itself, holding text that is no message.
        QTest::newRow("a damaged message")
            << QStringList{"publicar", "--tienda", "t1", "mensaje", "mala.fmg"}
            << "no tiene el formato de un mensaje";
        // semana.json does exist (a copy of solapada.json), so the refusal comes from the
        // extension and not from a missing file.
        QTest::newRow("not a message file")
            << QStringList{"publicar", "--tienda", "t1", "mensaje", "./semana.json"}
            << "un mensaje de la flota es un archivo .fmg";
        QTest::newRow("overlapping windows")
            << QStringList{"publicar", "--tienda", "todas", "programacion", "solapada.json"}
            << "se solapan";
        // A file that is not JSON given as a schedule.
        QTest::newRow("a schedule that is not JSON")
            << QStringList{"publicar", "--tienda", "todas", "programacion", "mensajes/mala.fmg"}
            << "Nada se publicó";
        QTest::newRow("a shop's name with capitals")
            << QStringList{"publicar", "--tienda", "Centro", "mensaje", "ejemplo.fmg"}
            << "el nombre de una tienda lleva";
        // The file exists under mensajes/, yet an order must name a message without a folder.
        QTest::newRow("an order naming a folder")
            << QStringList{"publicar", "--tienda", "t1", "grabar", "mensajes/ejemplo.fmg",
                           "--puerto", "3"}
            << "sin carpeta";
        QTest::newRow("an order without a sign")
            << QStringList{"publicar", "--tienda", "t1", "grabar", "ejemplo.fmg"}
            << "falta --puerto";
        QTest::newRow("a port twice")
            << QStringList{"publicar", "--tienda", "t1",       "grabar", "ejemplo.fmg",
                           "--puerto", "3",        "--puerto", "3"}
            << "--puerto 3 se dio dos veces";
        QTest::newRow("a sign for a message")
            << QStringList{"publicar", "--tienda", "t1", "mensaje", "ejemplo.fmg", "--puerto", "3"}
            << "--puerto es para una orden";
        QTest::newRow("nothing to publish")
            << QStringList{"publicar", "--tienda", "t1"} << "falta qué publicar";
    }
    // The bad files are written again for each row because cleanup empties the folder after every
    // row.
    void rechazos()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(QString, error);
        QDir dir(carpeta());
        QFile mala(dir.filePath(QStringLiteral("mensajes/mala.fmg")));
        QVERIFY(mala.open(QIODevice::WriteOnly));
        mala.write("basura\r\n");
        mala.close();
        QFile solapada(dir.filePath(QStringLiteral("solapada.json")));
        QVERIFY(solapada.open(QIODevice::WriteOnly));
        // Two windows on the same day and sign: 08:00 to 10:00 and 09:00 to 11:00 share 09:00 to
        // 10:00.
        solapada.write(R"({"carteles": [{"puerto": 3, "predeterminado": "",
            "ventanas": [{"dias": [1], "inicio": "08:00", "fin": "10:00", "mensaje": "a.fmg"},
                         {"dias": [1], "inicio": "09:00", "fin": "11:00", "mensaje": "b.fmg"}]}]})");
        solapada.close();
        QVERIFY(QFile::copy(solapada.fileName(), dir.filePath(QStringLiteral("semana.json"))));

        // The witness subscribes before the command runs, so it would see a live publication as
        // well as a retained one.
        Cliente testigo(opciones(QStringLiteral("testigo")));
        QVERIFY(testigo.conectado);
        testigo.mqtt.suscribir(QStringLiteral("cartel/#"), 1);
        const Corrida c = correr(carpeta(), argumentos + broker());
        // Exit 2, the expected words on the error output, and nothing at all on standard output.
        QCOMPARE(c.estado, 2);
        QVERIFY2(c.errores.contains(error), qPrintable(c.errores));
        QCOMPARE(c.salida, QString());
        // Nothing reached the broker, retained or not.
        QVERIFY(testigo.suscribirTodo(QStringLiteral("cartel/#")));
        // Only the witness's own eco arrived; any publication by the command, retained or live,
        // would have come before it as one more entry.
        QCOMPARE(testigo.recibidos.size(), 1);
        QCOMPARE(testigo.recibidos.first().tema, QStringLiteral("prueba/eco"));
    }

    // An order waits for the outcome of each shop it is for, by its id, and ends as
    // `cartel grabar` would over all their signs.
    void orden_data()
    {
        QTest::addColumn<QString>("tienda");
        QTest::addColumn<Respuestas>("respuestas");
        QTest::addColumn<int>("estado");
        QTest::addColumn<QStringList>("lineas"); // the lines after the first, in any order
        // The shops expected to have received the order, sorted, since the keys of the hash come
        // in no set order.
        QTest::addColumn<QStringList>("reciben");

        // One line per shop and sign, "<shop> COM<port>: <advice>", the advice taken from the
        // answer, so port 3 of t1 gives "t1 COM3: Listo.".
        const QStringList bien1{"t1 COM3: Listo.", "t1 COM4: Listo."};
        const QStringList bien2{"t2 COM3: Listo.", "t2 COM4: Listo."};
        QTest::newRow("every shop in line")
            << "todas" << Respuestas{} << 0 << bien1 + bien2 << QStringList{"t1", "t2"};
        QTest::newRow("one shop") << "t2" << Respuestas{} << 0 << bien2 << QStringList{"t2"};
        // t2's port 4 fails, so its line carries the failure advice and the run ends with 1.
        QTest::newRow("a sign that does not answer")
            << "todas" << Respuestas{{"t2", Respuesta::FallaUnCartel}} << 1
            << bien1 + QStringList{"t2 COM3: Listo.", "t2 COM4: El cartel no responde."}
            << QStringList{"t1", "t2"};
        // A refused order prints one line with the cause and no line per sign.
        QTest::newRow("refused")
            << "t1" << Respuestas{{"t1", Respuesta::Rechazo}} << 1
            << QStringList{"t1: orden rechazada: No hay un mensaje \"lunes.fmg\"."}
            << QStringList{"t1"};
        QTest::newRow("answers to other orders and twice to this one")
            << "todas" << Respuestas{{"t1", Respuesta::Doble}} << 0 << bien1 + bien2
            << QStringList{"t1", "t2"};
        // t1 received the order, so it is in `reciben`, but never answers: its line is the timeout
        // of --espera 3.
        QTest::newRow("a shop in line that does not answer")
            << "todas" << Respuestas{{"t1", Respuesta::Callada}} << 1
            << bien2 + QStringList{"t1: sin respuesta en 3 s."} << QStringList{"t1", "t2"};
        // t3 is named explicitly, so the command waits for it even though its state is off line;
        // nobody records the order.
        QTest::newRow("a shop off line")
            << "t3" << Respuestas{} << 1 << QStringList{"t3: sin respuesta en 3 s."}
            << QStringList{};
    }
    void orden()
    {
        QFETCH(QString, tienda);
        QFETCH(Respuestas, respuestas);
        QFETCH(int, estado);
        QFETCH(QStringList, lineas);
        QFETCH(QStringList, reciben);
        // Declared before the client so it is destroyed after it, while the handler may still
        // write into it.
        QHash<QString, QList<QJsonObject>> ordenes;
        const auto cajas = tiendas(respuestas, &ordenes);
        QVERIFY(cajas);

        // The message is named without its extension; the orders are checked below to carry
        // "lunes.fmg".
        const Corrida c =
            correr(carpeta(),
                   QStringList{"publicar", "--mqtt", m_broker->url(), "--tienda", tienda, "grabar",
                               "lunes", "--puerto", "3", "--puerto", "4", "--espera", "3"});
        QVERIFY2(c.estado == estado, qPrintable(c.salida + c.errores));
        // The first line names the order and its id; the rest are sorted on both sides, since
        // shops answer in any order.
        QStringList salida = c.salida.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(!salida.isEmpty());
        const QString primera = salida.takeFirst();
        QVERIFY2(primera.startsWith(QStringLiteral("Orden ")), qPrintable(primera));
        salida.sort();
        lineas.sort();
        QCOMPARE(salida, lineas);

        // Each shop got the one order, with the name completed and both signs.
        QStringList recibieron = ordenes.keys();
        recibieron.sort();
        QCOMPARE(recibieron, reciben);
        for (const QList<QJsonObject> &lista : std::as_const(ordenes)) {
            // One order per shop: an order for "todas" reaches each shop once, and the id printed
            // first is the one published.
            QCOMPARE(lista.size(), 1);
            const QJsonObject &o = lista.first();
            QVERIFY(primera.contains(o[QStringLiteral("id")].toString()));
            QCOMPARE(o[QStringLiteral("grabar")].toString(), QStringLiteral("lunes.fmg"));
            QCOMPARE(o[QStringLiteral("puertos")].toArray(), (QJsonArray{3, 4}));
        }
    }

    // With no shop in line an order for all of them is still published (each box does it when
    // it comes back) and ends with 1; a broker that is not there ends with 3.
    void sinNadie()
    {
        // On a fresh broker no shop has a state, so nobody is in line: the order goes out, the run
        // ends with 1 and says so on standard output.
        Corrida c = correr(carpeta(), QStringList{"publicar", "--mqtt", m_broker->url(), "--tienda",
                                                  "todas", "turnero", "2", "--puerto", "3"});
        QCOMPARE(c.estado, 1);
        QVERIFY2(c.salida.contains(QStringLiteral("ninguna está en línea")), qPrintable(c.salida));

        const QString url = m_broker->url();
        // The URL is kept from the stopped broker, so the commands aim at a port nobody listens
        // on; --espera 1 keeps the wait short.
        m_broker->detener();
        c = correr(carpeta(), {"publicar", "--mqtt", url, "--tienda", "t1", "mensaje",
                               "ejemplo.fmg", "--espera", "1"});
        QCOMPARE(c.estado, 3);
        QVERIFY2(c.errores.contains(QStringLiteral("no se pudo conectar con el broker")),
                 qPrintable(c.errores));
        // The fleet table fails the same way when the broker cannot be reached.
        c = correr(carpeta(), {"flota", "--mqtt", url, "--espera", "1"});
        QCOMPARE(c.estado, 3);
    }

    // The fleet as the broker keeps it: one line per shop and sign.
    void flota()
    {
        // One client publishes, retained, what two boxes would report: a shop in line with two
        // signs and one off line with none.
        Cliente cajas(opciones(QStringLiteral("cajas")));
        QVERIFY(cajas.conectado);
        QVERIFY(cajas.publicar(QStringLiteral("cartel/centro/estado"), "en línea", true));
        QVERIFY(cajas.publicar(QStringLiteral("cartel/norte/estado"), "fuera de línea", true));
        // A sign showing a message: the table prints the local time with its "T" turned into a
        // space, not the UTC one.
        const QJsonObject com3{
            {"puerto", 3},
            {"muestra", QJsonObject{{"mensaje", "desayuno.fmg"},
                                    {"quien", "programación"},
                                    {"desde", "2026-12-14T06:00:00Z"},
                                    {"desdeLocal", "2026-12-14T07:00"}}},
            {"ultima", QJsonObject{{"desenlace", "sin-errores"}, {"causa", ""}}}};
        // No muestra here, so MESSAGE and SINCE print "-"; the last outcome shows as "outcome:
        // cause", followed by the local retry time in parentheses.
        const QJsonObject com4{
            {"puerto", 4},
            {"ultima", QJsonObject{{"desenlace", "puerto-ocupado"}, {"causa", "Lo usa Pasacor."}}},
            {"reintento",
             QJsonObject{{"cuando", "2026-12-14T06:02:00Z"}, {"cuandoLocal", "2026-12-14T07:02"}}}};
        QVERIFY(cajas.publicar(QStringLiteral("cartel/centro/carteles/3"),
                               QJsonDocument(com3).toJson(), true));
        QVERIFY(cajas.publicar(QStringLiteral("cartel/centro/carteles/4"),
                               QJsonDocument(com4).toJson(), true));

        const Corrida c = correr(carpeta(), QStringList{"flota", "--mqtt", m_broker->url()});
        QVERIFY2(c.estado == 0, qPrintable(c.errores));
        QStringList filas;
        // simplified collapses the padding of the columns, so only the order and content of the
        // fields are compared, not their widths.
        for (const QString &linea : c.salida.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            filas << linea.simplified();
        // A shop with no signs still gets one row, with "-" for the sign; rows come by shop and
        // then by sign.
        QCOMPARE(filas, (QStringList{
                            "TIENDA ESTADO CARTEL MUESTRA DESDE ÚLTIMA",
                            "centro en línea COM3 desayuno.fmg 2026-12-14 07:00 sin-errores",
                            "centro en línea COM4 - - puerto-ocupado: Lo usa Pasacor. "
                            "(reintento 2026-12-14 07:02)",
                            "norte fuera de línea -",
                        }));
    }

    // The broker configuration the README shows (TLS, one user per shop, the ACL), started as
    // it is with only its paths and its listener moved here: the central office publishes, a
    // shop reads only its own topics and those for every shop, and writes only what it reports.
    void cadena()
    {
        // The password file is made with the real tool, so without it the test is skipped.
        if (!QFile::exists(QStringLiteral("/usr/bin/mosquitto_passwd")))
            QSKIP("mosquitto_passwd no está instalado en este equipo.");
        const QDir etc(m_dir.filePath(QStringLiteral("etc")));
        QVERIFY(etc.mkpath(QStringLiteral("certs")) && etc.mkpath(QStringLiteral("conf.d")));
        // Certificates from the sources, copied under the names the documented configuration
        // expects.
        for (const auto &[origen, destino] : {std::pair{"broker-ca.pem", "ca.pem"},
                                              std::pair{"broker-certificado.pem", "broker.pem"},
                                              std::pair{"broker-clave.pem", "broker.key"}})
            QVERIFY(QFile::copy(QStringLiteral(FUENTES "/tests/servidor/") + QLatin1String(origen),
                                etc.filePath(QStringLiteral("certs/")) + QLatin1String(destino)));
        QVERIFY(QFile::copy(QStringLiteral(FUENTES "/docs/mosquitto/cartel.acl"),
                            etc.filePath(QStringLiteral("cartel.acl"))));
        const QString claves = etc.filePath(QStringLiteral("cartel.passwd"));
        // The first call creates the password file with -c, the later ones add to it; each user's
        // password is "clave-" plus its name.
        for (const char *usuario : {"central", "t1", "t2"}) {
            QStringList argumentos{"-b", claves, QLatin1String(usuario),
                                   QStringLiteral("clave-") + QLatin1String(usuario)};
            if (QFile::exists(claves) == false)
                argumentos.prepend(QStringLiteral("-c"));
            QCOMPARE(QProcess::execute(QStringLiteral("/usr/bin/mosquitto_passwd"), argumentos), 0);
        }
        // Password files for central and t1 only, read through --clave-archivo; t2 has none, which
        // is why the wrong-password run pairs t2 with t1's file.
        for (const char *usuario : {"central", "t1"}) {
            QFile f(etc.filePath(QLatin1String(usuario) + QStringLiteral(".clave")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("clave-") + usuario + "\n");
        }

        // The test's usual broker is stopped; this one loads the documented configuration through
        // an include_dir line pointing at conf.d.
        m_broker.reset();
        BrokerDePrueba broker(m_dir.filePath(QStringLiteral("cadena")),
                              "include_dir " + QFile::encodeName(etc.filePath("conf.d")) + "\n");
        QFile documentada(QStringLiteral(FUENTES "/docs/mosquitto/cartel.conf"));
        QVERIFY(documentada.open(QIODevice::ReadOnly));
        QByteArray conf = documentada.readAll();
        // Without this check a changed listener line would leave the replace below without effect
        // and the broker on 8883.
        QVERIFY(conf.contains("\nlistener 8883\n"));
        // Every path under /etc/mosquitto/ is moved into the test's etc folder.
        conf.replace("/etc/mosquitto/", QFile::encodeName(etc.path()) + '/');
        conf.replace("\nlistener 8883\n",
                     "\nlistener " + QByteArray::number(broker.puerto()) + " 127.0.0.1\n");
        QFile copia(etc.filePath(QStringLiteral("conf.d/cartel.conf")));
        QVERIFY(copia.open(QIODevice::WriteOnly));
        copia.write(conf);
        copia.close();
        QVERIFY(broker.iniciar());

        const QString url = QStringLiteral("mqtts://127.0.0.1:%1").arg(broker.puerto());
        const QString ca = etc.filePath(QStringLiteral("certs/ca.pem"));
        // The options a command needs to reach this broker as a user: TLS with the test's CA, the
        // user and its password file.
        const auto como = [&](const QString &usuario, const QString &clave) {
            return QStringList{
                "--mqtt",           url, "--ca", ca, "--usuario", usuario, "--clave-archivo",
                etc.filePath(clave)};
        };
        // central may publish for each shop and for all of them; every run must end with 0.
        for (const char *tienda : {"t1", "t2", "todas"}) {
            const Corrida c = correr(
                carpeta(), QStringList{"publicar", "--tienda", tienda, "mensaje", "ejemplo.fmg"} +
                               como("central", "central.clave"));
            QVERIFY2(c.estado == 0, qPrintable(c.errores));
        }
        // A wrong password is refused, told, and ends as a broker that cannot be reached.
        const Corrida mal = correr(carpeta(), QStringList{"publicar", "--tienda", "t1", "mensaje",
                                                          "ejemplo.fmg", "--espera", "2"} +
                                                  como("t2", "t1.clave"));
        // A refused login ends with 3, like a broker that cannot be reached, but says why on the
        // error output.
        QCOMPARE(mal.estado, 3);
        QVERIFY2(mal.errores.contains(QStringLiteral("no autoriza a este usuario")),
                 qPrintable(mal.errores));

        // A client of the test with the same TLS settings as the commands, its password given
        // directly rather than from a file.
        const auto cliente = [&](const QString &usuario) {
            servidor::OpcionesMqtt o;
            o.host = QStringLiteral("127.0.0.1");
            o.puerto = broker.puerto();
            o.tls = true;
            o.ca = ca;
            o.usuario = usuario;
            o.clave = QStringLiteral("clave-") + usuario;
            o.idCliente = QStringLiteral("prueba-") + usuario;
            o.sesionLimpia = true;
            return std::make_unique<Cliente>(o);
        };
        const auto t1 = cliente(QStringLiteral("t1"));
        const auto central = cliente(QStringLiteral("central"));
        QVERIFY(t1->conectado && central->conectado);
        // Each user's eco goes to a topic it may both write and receive; any other would never
        // come back and suscribirTodo would fail.
        QVERIFY(t1->suscribirTodo(QStringLiteral("cartel/#"), QStringLiteral("cartel/t1/estado")));
        QVERIFY(central->suscribirTodo(QStringLiteral("cartel/#"),
                                       QStringLiteral("cartel/.eco/prueba")));
        // t1 sees its own state, its own message and the one for every shop, and nothing of t2's.
        QStringList temas;
        for (const ClienteDePrueba::Recibido &r : std::as_const(t1->recibidos))
            temas << r.tema;
        temas.sort();
        QCOMPARE(temas, (QStringList{"cartel/t1/estado", "cartel/t1/mensajes/ejemplo.fmg",
                                     "cartel/todas/mensajes/ejemplo.fmg"}));
        // What t1 may not write never reaches anyone; what it may does, after it.
        QVERIFY(t1->publicar(QStringLiteral("cartel/todas/mensajes/falsa.fmg"), "x", true));
        QVERIFY(t1->publicar(QStringLiteral("cartel/t2/estado"), "fuera de línea", true));
        QVERIFY(t1->publicar(QStringLiteral("cartel/t2/ordenes"), "{}", false));
        // The one allowed publication goes last, so once central has it, any earlier one let
        // through would already be in its list.
        QVERIFY(t1->publicar(QStringLiteral("cartel/t1/resultados"), "fin", false));
        QVERIFY(esperarQue(
            [&] { return central->de(QStringLiteral("cartel/t1/resultados")) != nullptr; },
            Espera));
        // "cartel/t2/e" catches t2's state; together with the other two checks no forbidden
        // publication of t1 reached central.
        for (const ClienteDePrueba::Recibido &r : std::as_const(central->recibidos))
            QVERIFY2(!r.tema.contains(QLatin1String("falsa")) &&
                         !r.tema.startsWith(QLatin1String("cartel/t2/e")) &&
                         !r.tema.endsWith(QLatin1String("/ordenes")),
                     qPrintable(r.tema));
    }

    // Through boxes that record for real: a message and an order for all, each sign recording
    // the message as its plan says, and the fleet's table after.
    void conCajas()
    {
        // Each box gets its own folder holding a copy of the shipped fonts and an empty mensajes
        // folder.
        const QDir tipografias(QStringLiteral(DATOS_HECHOS "/tipografias"));
        std::vector<std::unique_ptr<Caja>> cajas;
        std::vector<std::unique_ptr<CartelDePrueba>> carteles;
        for (const QString &t : {QStringLiteral("t1"), QStringLiteral("t2")}) {
            const QDir dir(m_dir.filePath(t));
            QVERIFY(dir.mkpath(QStringLiteral("tipografias")) &&
                    dir.mkpath(QStringLiteral("mensajes")));
            for (const QString &f : tipografias.entryList(QDir::Files))
                QVERIFY(QFile::copy(tipografias.filePath(f),
                                    dir.filePath(QStringLiteral("tipografias/") + f)));
            carteles.push_back(
                std::make_unique<CartelDePrueba>(CartelDePrueba::SinEsperar, dir.path()));
            // The boxes get an empty client id and keep their session across connections, unlike
            // the test's own clients.
            servidor::OpcionesMqtt o = opciones(QString());
            o.sesionLimpia = false;
            cajas.push_back(std::make_unique<Caja>(dir.path(), t, o));
        }
        // The signs are waited for before the boxes start.
        for (auto &c : carteles)
            QVERIFY(c->esperarListo());
        for (auto &c : cajas)
            QVERIFY(c->iniciar());

        // A message for all shops: each box stores it under mensajes/flota/ in its own folder,
        // which is waited for before the order goes out.
        Corrida c = correr(carpeta(), QStringList{"publicar", "--mqtt", m_broker->url(), "--tienda",
                                                  "todas", "mensaje", "ejemplo.fmg"});
        QVERIFY2(c.estado == 0, qPrintable(c.errores));
        for (const QString &t : {QStringLiteral("t1"), QStringLiteral("t2")})
            QVERIFY(esperarQue(
                [&] { return QFile::exists(m_dir.filePath(t + "/mensajes/flota/ejemplo.fmg")); },
                Espera));
        // An order for all shops on port 3 only: three lines, the order's line and one per shop.
        c = correr(carpeta(), QStringList{"publicar", "--mqtt", m_broker->url(), "--tienda",
                                          "todas", "grabar", "ejemplo.fmg", "--puerto", "3"});
        QVERIFY2(c.estado == 0, qPrintable(c.salida + c.errores));
        QStringList lineas = c.salida.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lineas.size(), 3);
        lineas.removeFirst();
        lineas.sort();
        QVERIFY2(lineas[0].startsWith(QStringLiteral("t1 COM3: ")) &&
                     lineas[1].startsWith(QStringLiteral("t2 COM3: ")),
                 qPrintable(c.salida));

        // The bytes each sign should have received: the full session of the plan made from the
        // stored message with t1's fonts; both boxes hold the same message and fonts, so one plan
        // serves both signs.
        message::Documento d(m_dir.filePath(QStringLiteral("t1")));
        QVERIFY(d.abrir(m_dir.filePath(QStringLiteral("t1/mensajes/flota/ejemplo.fmg"))).hecho);
        const QList<int> esperados =
            sesionCompleta(enteros(message::planTotal(d.mensaje(), d.FontFolder()).bytes));
        QVERIFY(!esperados.isEmpty());
        for (auto &cartel : carteles)
            QCOMPARE(cartel->recibidos(), esperados);

        c = correr(carpeta(), QStringList{"flota", "--mqtt", m_broker->url()});
        QVERIFY2(c.estado == 0, qPrintable(c.errores));
        QStringList filas = c.salida.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(filas.size(), 3);
        // Rows 1 and 2 follow the header: "t1 en línea COM3 ejemplo.fmg", a date, a time and
        // "sin-errores" make at least 8 fields once split on spaces.
        for (int i : {1, 2}) {
            const QStringList campos = filas[i].simplified().split(QLatin1Char(' '));
            QVERIFY2(campos.size() >= 8, qPrintable(filas[i]));
            QCOMPARE(campos.mid(0, 5), (QStringList{QStringLiteral("t%1").arg(i), "en", "línea",
                                                    "COM3", "ejemplo.fmg"}));
            QCOMPARE(campos.last(), QStringLiteral("sin-errores"));
        }
    }
};

// A core application without a GUI; its event loop carries the MQTT clients' signals during the
// waits.
QTEST_GUILESS_MAIN(TestPublicar)
#include "test_publicar.moc"
