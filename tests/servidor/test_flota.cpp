// The fleet against a Mosquitto broker of the test's own on 127.0.0.1: boxes (the queue, the
// schedule and the fleet's side of `cartel servir`, in this process) with virtual signs, and a
// central office publishing with the same MQTT client. Messages to one shop and to todas, a box
// that starts after the publish, orders and their outcomes, an order delivered twice, a broker
// restarted and a box that was off meanwhile, payloads that must be refused, and the box's
// state with its will when a `cartel servir` process dies.

#include "cli/Cola.h"
#include "cli/Flota.h"
#include "cli/Planificador.h"
#include "message/core/Documento.h"
#include "message/core/Planes.h"
#include "message/core/mdlParrafos.h"
#include "tests/support/BrokerDePrueba.h"
#include "tests/support/CartelDePrueba.h"
#include "tests/support/ClienteDePrueba.h"
#include "tests/support/EstadoDePrueba.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace
{

constexpr int Espera = ClienteDePrueba::Espera;

QByteArray leer(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One shop's box: its working folder, with the shipped fonts and messages.
struct Caja {
    QString carpeta;
    cli::Cola cola;
    cli::Planificador plan;
    cli::Flota flota;
    QStringList avisos;

    Caja(const QString &c, const QString &tienda, const servidor::OpcionesMqtt &o)
        : carpeta(c), cola(c), plan(c, cola), flota(c, tienda, o, cola, plan)
    {
        cola.setDuraciones(duracionesDePrueba());
        QObject::connect(&flota, &cli::Flota::aviso, [this](const QString &t) { avisos << t; });
    }
    bool iniciar()
    {
        plan.iniciar();
        QString motivo;
        return flota.iniciar(&motivo) && QTest::qWaitFor([&] { return flota.conectado(); }, Espera);
    }
    QString ruta(const QString &relativa) const { return QDir(carpeta).filePath(relativa); }
};

} // namespace

class TestFlota : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<BrokerDePrueba> m_broker;
    std::unique_ptr<ClienteDePrueba> m_central;

    servidor::OpcionesMqtt opciones(const QString &id = {}) const { return m_broker->opciones(id); }

    // A working folder with the shipped fonts and messages.
    QString carpeta(const QString &nombre)
    {
        const QString c = m_dir.filePath(nombre);
        for (const QString &sub : {QStringLiteral("tipografias"), QStringLiteral("mensajes")}) {
            QDir().mkpath(QDir(c).filePath(sub));
            const QDir origen(QDir(QStringLiteral(DATOS_HECHOS)).filePath(sub));
            for (const QString &f : origen.entryList(QDir::Files))
                QFile::copy(origen.filePath(f), QDir(c).filePath(sub + QLatin1Char('/') + f));
        }
        return c;
    }

    // A one-paragraph message in the standard font, as the composer saves it.
    QByteArray mensaje(const QString &texto)
    {
        const QString c = carpeta(QStringLiteral("autor"));
        message::Documento d(c);
        d.nuevoMensaje();
        if (!d.nuevoParrafo().hecho)
            return {};
        d.setTexto(message::aSaltosMensaje(texto));
        if (!d.elegirFuente(QStringLiteral("estandar.ffg")).hecho || !d.guardarParrafo().hecho)
            return {};
        const QString ruta = QDir(c).filePath(QStringLiteral("mensajes/nuevo.fmg"));
        QFile::remove(ruta);
        return d.escribir(ruta, QStringLiteral("nuevo.fmg")).hecho ? leer(ruta) : QByteArray();
    }

    // The bytes a sign receives from a whole recording of message file `ruta`.
    QList<int> sesionDe(const QString &carpetaTrabajo, const QString &ruta)
    {
        message::Documento d(carpetaTrabajo);
        if (!d.abrir(ruta).hecho)
            return {};
        return sesionCompleta(enteros(message::planTotal(d.mensaje(), d.FontFolder()).bytes));
    }

    // The outcomes published for order `id`, in order.
    QList<QJsonObject> resultados(const QString &id) const
    {
        QList<QJsonObject> lista;
        for (const auto &r : m_central->recibidos) {
            const QJsonObject o = QJsonDocument::fromJson(r.carga).object();
            if (r.tema.endsWith(QLatin1String("/resultados")) &&
                o.value(QStringLiteral("id")).toString() == id)
                lista << o;
        }
        return lista;
    }
    bool esperarResultados(const QString &id, int cuantos = 1) const
    {
        // A recording at the line's pace takes seconds.
        return QTest::qWaitFor([&] { return resultados(id).size() >= cuantos; }, 4 * Espera);
    }

private Q_SLOTS:
    void init()
    {
        if (!BrokerDePrueba::instalado())
            QSKIP("mosquitto no está instalado en este equipo.");
        QVERIFY(m_dir.isValid());
        m_broker = std::make_unique<BrokerDePrueba>(m_dir.filePath(QStringLiteral("broker")));
        QVERIFY(m_broker->iniciar());
        m_central = std::make_unique<ClienteDePrueba>(opciones(QStringLiteral("central")));
        m_central->mqtt.suscribir(QStringLiteral("cartel/+/resultados"));
        m_central->mqtt.suscribir(QStringLiteral("cartel/+/estado"));
        QVERIFY(m_central->conectar());
    }
    void cleanup()
    {
        m_central.reset();
        m_broker.reset();
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    // Messages published before the boxes start, to one shop and to todas: each box stores
    // what applies to it, the shop's own over todas' for the same name, and todas' takes over
    // when the shop's is withdrawn. The schedule published to todas is followed.
    void mensajesYProgramacion()
    {
        const QByteArray deTodas = mensaje(QStringLiteral("Para todas"));
        const QByteArray deT1 = mensaje(QStringLiteral("Solo T1"));
        const QByteArray otro = mensaje(QStringLiteral("Otro"));
        QVERIFY(!deTodas.isEmpty() && !deT1.isEmpty() && deTodas != deT1);
        QVERIFY(m_central->publicarConAcuse(QStringLiteral("cartel/todas/mensajes/oferta.fmg"),
                                            deTodas, true));
        QVERIFY(m_central->publicarConAcuse(QStringLiteral("cartel/t1/mensajes/oferta.fmg"), deT1,
                                            true));
        QVERIFY(m_central->publicarConAcuse(QStringLiteral("cartel/todas/mensajes/otro.fmg"), otro,
                                            true));
        const QByteArray programacion = R"({"zona": "Europe/Madrid", "carteles": [
            {"puerto": 9, "predeterminado": "", "ventanas": [
                {"dias": [1, 2, 3, 4, 5], "inicio": "07:00", "fin": "11:00",
                 "mensaje": "oferta.fmg"}]}]})";
        QVERIFY(m_central->publicarConAcuse(QStringLiteral("cartel/todas/programacion"),
                                            programacion, true));

        Caja t1(carpeta(QStringLiteral("t1")), QStringLiteral("t1"), opciones());
        Caja t2(carpeta(QStringLiteral("t2")), QStringLiteral("t2"), opciones());
        QVERIFY(t1.iniciar() && t2.iniciar());
        const auto tiene = [](const Caja &c, const char *nombre, const QByteArray &bytes) {
            return QTest::qWaitFor(
                [&] {
                    return leer(c.ruta(QStringLiteral("mensajes/flota/") +
                                       QLatin1String(nombre))) == bytes;
                },
                Espera);
        };
        QVERIFY2(tiene(t1, "oferta.fmg", deT1), qPrintable(t1.avisos.join('\n')));
        QVERIFY(tiene(t1, "otro.fmg", otro));
        QVERIFY(tiene(t2, "oferta.fmg", deTodas));
        QVERIFY(tiene(t2, "otro.fmg", otro));
        // The shop's own messages are never touched.
        QCOMPARE(leer(t1.ruta(QStringLiteral("mensajes/ejemplo.fmg"))),
                 leer(QDir(QStringLiteral(DATOS_HECHOS))
                          .filePath(QStringLiteral("mensajes/ejemplo.fmg"))));
        for (Caja *c : {&t1, &t2}) {
            QVERIFY(QTest::qWaitFor([&] { return c->plan.deFlota(); }, Espera));
            const servidor::Programacion &p = c->plan.programacion();
            QVERIFY(p.origen.has_value());
            QCOMPARE(p.origen->tienda, QStringLiteral("todas"));
            QVERIFY(p.origen->publicada.isValid());
            QCOMPARE(p.carteles.size(), 1);
            QCOMPARE(p.carteles[0].ventanas[0].mensaje, QStringLiteral("oferta.fmg"));
        }

        // Withdrawn from t1: todas' version takes its place; withdrawn from todas: gone.
        QVERIFY(
            m_central->publicarConAcuse(QStringLiteral("cartel/t1/mensajes/oferta.fmg"), {}, true));
        QVERIFY(tiene(t1, "oferta.fmg", deTodas));
        QVERIFY(m_central->publicarConAcuse(QStringLiteral("cartel/todas/mensajes/otro.fmg"), {},
                                            true));
        QVERIFY(QTest::qWaitFor(
            [&] {
                return !QFile::exists(t1.ruta(QStringLiteral("mensajes/flota/otro.fmg"))) &&
                       !QFile::exists(t2.ruta(QStringLiteral("mensajes/flota/otro.fmg")));
            },
            Espera));
        QVERIFY(m_central->publicarConAcuse(QStringLiteral("cartel/todas/programacion"), {}, true));
        QVERIFY(QTest::qWaitFor([&] { return !t1.plan.deFlota() && !t2.plan.deFlota(); }, Espera));
        QVERIFY(resultados(QStringLiteral("mensajes/oferta.fmg")).isEmpty());
    }

    // The shop's own message hides todas' version of it, which does not open: when the shop's
    // is withdrawn, todas' is refused with its reason and the name is withdrawn altogether.
    void retiradaConTodasDanada()
    {
        const QByteArray deT1 = mensaje(QStringLiteral("Solo T1"));
        QVERIFY(!deT1.isEmpty());
        Caja t1(carpeta(QStringLiteral("t1")), QStringLiteral("t1"), opciones());
        QVERIFY(t1.iniciar());
        const QString archivo = t1.ruta(QStringLiteral("mensajes/flota/oferta.fmg"));
        QVERIFY(m_central->publicarConAcuse(QStringLiteral("cartel/t1/mensajes/oferta.fmg"), deT1,
                                            true));
        QVERIFY(QTest::qWaitFor([&] { return leer(archivo) == deT1; }, Espera));
        QVERIFY(m_central->publicarConAcuse(QStringLiteral("cartel/todas/mensajes/oferta.fmg"),
                                            "esto no es un mensaje\r\n", true));
        QVERIFY(
            m_central->publicarConAcuse(QStringLiteral("cartel/t1/mensajes/oferta.fmg"), {}, true));
        QVERIFY(esperarResultados(QStringLiteral("mensajes/oferta.fmg")));
        QCOMPARE(resultados(QStringLiteral("mensajes/oferta.fmg")).first().value("desenlace"),
                 QStringLiteral("rechazada"));
        QVERIFY2(QTest::qWaitFor([&] { return !QFile::exists(archivo); }, Espera),
                 qPrintable(t1.avisos.join('\n')));
        const QJsonObject recuerdo =
            QJsonDocument::fromJson(leer(t1.ruta(QStringLiteral("servidor/flota.json")))).object();
        QVERIFY(!recuerdo.value("mensajes").toObject().contains("oferta.fmg"));
    }

    // An order to one shop records a fleet message into its two signs, byte for byte as the
    // plan says; the outcome comes back by id. Delivered again, it is not recorded again: its
    // outcome is said again.
    void ordenUnaVez()
    {
        const QByteArray bytes = mensaje(QStringLiteral("Hoy 2x1"));
        QVERIFY(
            m_central->publicarConAcuse(QStringLiteral("cartel/t1/mensajes/hoy.fmg"), bytes, true));
        Caja caja(carpeta(QStringLiteral("t1")), QStringLiteral("t1"), opciones());
        CartelDePrueba uno(CartelDePrueba::SinEsperar, caja.carpeta, {}, 3);
        CartelDePrueba dos(CartelDePrueba::SinEsperar, caja.carpeta, {}, 4);
        QVERIFY(uno.esperarListo() && dos.esperarListo());
        QVERIFY(caja.iniciar());
        QVERIFY(QTest::qWaitFor(
            [&] { return QFile::exists(caja.ruta(QStringLiteral("mensajes/flota/hoy.fmg"))); },
            Espera));

        const QByteArray orden = R"({"id": "o-1", "grabar": "hoy.fmg", "puertos": [3, 4]})";
        QVERIFY(m_central->publicarConAcuse(QStringLiteral("cartel/t1/ordenes"), orden, false));
        QVERIFY(esperarResultados(QStringLiteral("o-1")));
        const QJsonObject r = resultados(QStringLiteral("o-1")).first();
        QCOMPARE(r.value("tienda").toString(), QStringLiteral("t1"));
        QCOMPARE(r.value("desenlace").toString(), QStringLiteral("sin-errores"));
        const QJsonArray puertos = r.value("puertos").toArray();
        QCOMPARE(puertos.size(), 2);
        for (int i : {0, 1}) {
            QCOMPARE(puertos[i].toObject().value("puerto").toInt(), 3 + i);
            QVERIFY(puertos[i].toObject().value("grabado").toBool());
        }
        // The same order again, as QoS 1 may deliver it after a reconnection.
        QVERIFY(m_central->publicarConAcuse(QStringLiteral("cartel/t1/ordenes"), orden, false));
        QVERIFY(esperarResultados(QStringLiteral("o-1"), 2));
        QCOMPARE(resultados(QStringLiteral("o-1"))[1], r);
        QCOMPARE(caja.cola.ordenes().size(), 1);
        QCOMPARE(caja.cola.ordenes().first()->quien, QStringLiteral("flota"));
        const QList<int> esperados =
            sesionDe(caja.carpeta, caja.ruta(QStringLiteral("mensajes/flota/hoy.fmg")));
        QVERIFY(!esperados.isEmpty());
        QCOMPARE(uno.recibidos(), esperados);
        QCOMPARE(dos.recibidos(), esperados);
        // What each sign shows is published, retained, for `cartel flota`.
        ClienteDePrueba mirar(opciones(QStringLiteral("mirar")));
        mirar.mqtt.suscribir(QStringLiteral("cartel/t1/carteles/+"));
        QVERIFY(mirar.conectar());
        QVERIFY(QTest::qWaitFor(
            [&] {
                const auto *c = mirar.de(QStringLiteral("cartel/t1/carteles/4"));
                return c && QJsonDocument::fromJson(c->carga)
                                    .object()
                                    .value("muestra")
                                    .toObject()
                                    .value("quien")
                                    .toString() == QStringLiteral("flota");
            },
            Espera));
    }

    // The broker stops and comes back with its persistence: the box connects again and does
    // the next order once. A box that was off while an order was published does it when it is
    // back, once.
    void brokerReiniciadoYCajaApagada()
    {
        const QString c = carpeta(QStringLiteral("t1"));
        CartelDePrueba cartel(c, {}, 3);
        QVERIFY(cartel.listo());
        QVERIFY(m_central->publicarConAcuse(QStringLiteral("cartel/t1/mensajes/a.fmg"),
                                            mensaje(QStringLiteral("A")), true));
        {
            Caja caja(c, QStringLiteral("t1"), opciones());
            QVERIFY(caja.iniciar());
            m_broker->detener();
            QVERIFY(QTest::qWaitFor([&] { return !caja.flota.conectado(); }, Espera));
            QVERIFY(m_broker->iniciar());
            QVERIFY(QTest::qWaitFor([&] { return caja.flota.conectado(); }, Espera));
            QVERIFY(m_central->esperarConexion(2));
            QVERIFY(m_central->publicarConAcuse(
                QStringLiteral("cartel/t1/ordenes"),
                R"({"id": "r-1", "grabar": "a.fmg", "puertos": [3]})", false));
            QVERIFY(esperarResultados(QStringLiteral("r-1")));
            QCOMPARE(resultados(QStringLiteral("r-1")).first().value("desenlace").toString(),
                     QStringLiteral("sin-errores"));
            QVERIFY(caja.avisos.filter(QStringLiteral("sin conexión con el broker")).size() == 1);
        }
        // The box is off: the order waits in its session at the broker, across a restart.
        QVERIFY(m_central->publicarConAcuse(QStringLiteral("cartel/t1/ordenes"),
                                            R"({"id": "r-2", "grabar": "a.fmg", "puertos": [3]})",
                                            false));
        m_broker->detener();
        QVERIFY(m_broker->iniciar());
        QVERIFY(m_central->esperarConexion(3));
        Caja vuelta(c, QStringLiteral("t1"), opciones());
        QVERIFY(vuelta.iniciar());
        QVERIFY(esperarResultados(QStringLiteral("r-2")));
        // Anything delivered twice would have come by now, with the next order.
        QVERIFY(m_central->publicarConAcuse(QStringLiteral("cartel/t1/ordenes"),
                                            R"({"id": "r-3", "grabar": "a.fmg", "puertos": [3]})",
                                            false));
        QVERIFY(esperarResultados(QStringLiteral("r-3")));
        QCOMPARE(vuelta.cola.ordenes().size(), 2);
        QCOMPARE(resultados(QStringLiteral("r-1")).size(), 1);
        QCOMPARE(resultados(QStringLiteral("r-2")).size(), 1);
        const QList<int> una =
            sesionDe(c, QDir(c).filePath(QStringLiteral("mensajes/flota/a.fmg")));
        QVERIFY(!una.isEmpty());
        QCOMPARE(cartel.recibidos(), una + una + una);
    }

    // What the network sends that the box must refuse: said on resultados, nothing stored,
    // nothing recorded, the schedule left as it is.
    void rechazos_data()
    {
        QTest::addColumn<QString>("tema");
        QTest::addColumn<QByteArray>("carga");
        QTest::addColumn<QString>("id");

        QTest::newRow("mensaje dañado")
            << "mensajes/roto.fmg" << QByteArray("esto no es un mensaje\r\n")
            << "mensajes/roto.fmg";
        QTest::newRow("mensaje sin .fmg")
            << "mensajes/nota.txt" << QByteArray("@") << "mensajes/nota.txt";
        QTest::newRow("nombre ..") << "mensajes/.." << QByteArray("@") << "mensajes/..";
        QTest::newRow("mensaje de más de 1 MB")
            << "mensajes/grande.fmg" << QByteArray(1024 * 1024 + 1, 'a') << "mensajes/grande.fmg";
        QTest::newRow("orden de un mensaje que no hay")
            << "ordenes" << QByteArray(R"({"id": "x1", "grabar": "nada.fmg", "puertos": [3]})")
            << "x1";
        QTest::newRow("orden con un puerto fuera de rango")
            << "ordenes" << QByteArray(R"({"id": "x2", "turnero": 1, "puertos": [300]})") << "x2";
        QTest::newRow("orden con un campo de más")
            << "ordenes"
            << QByteArray(R"({"id": "x3", "turnero": 1, "puertos": [3], "borrar": true})") << "x3";
        QTest::newRow("orden con un nombre con carpeta")
            << "ordenes"
            << QByteArray(R"({"id": "x4", "grabar": "../mensajes/ejemplo.fmg", "puertos": [3]})")
            << "x4";
        QTest::newRow("orden que no es JSON") << "ordenes" << QByteArray("{roto") << "";
        QTest::newRow("orden con caracteres de control en el id")
            << "ordenes"
            << QByteArray("{\"id\": \"x5\\n2026 flota: \\u001b[2J\\u202e\", "
                          "\"grabar\": \"nada.fmg\", \"puertos\": [3]}")
            << QStringLiteral("x5\n2026 flota: \x1b[2J\u202e");
        QTest::newRow("programación dañada")
            << "programacion" << QByteArray(R"({"zona": "Nada/Nada", "carteles": []})")
            << "programacion";
    }
    void rechazos()
    {
        QFETCH(QString, tema);
        QFETCH(QByteArray, carga);
        QFETCH(QString, id);
        Caja caja(carpeta(QStringLiteral("t1")), QStringLiteral("t1"), opciones());
        QVERIFY(caja.iniciar());
        QVERIFY(m_central->publicarConAcuse(QStringLiteral("cartel/t1/") + tema, carga,
                                            !tema.startsWith(QLatin1String("ordenes"))));
        QVERIFY(esperarResultados(id));
        const QJsonObject r = resultados(id).first();
        QCOMPARE(r.value("desenlace").toString(), QStringLiteral("rechazada"));
        QVERIFY(!r.value("causa").toString().isEmpty());
        QCOMPARE(r.value("puertos").toArray().size(), 0);
        QVERIFY(QDir(caja.ruta(QStringLiteral("mensajes/flota"))).isEmpty());
        QVERIFY(caja.cola.ordenes().isEmpty());
        QVERIFY(!caja.plan.deFlota());
        QVERIFY2(!caja.avisos.filter(QStringLiteral("se rechaza")).isEmpty(),
                 qPrintable(caja.avisos.join('\n')));
        // What came from the network reaches the log with no character that breaks its lines
        // or drives a terminal.
        for (const QString &aviso : std::as_const(caja.avisos)) {
            for (const QChar c : aviso)
                QVERIFY2(c.category() != QChar::Other_Control &&
                             c.category() != QChar::Other_Format,
                         qPrintable(aviso));
        }
    }

    // A wrong fleet option ends `cartel servir` with 2 before it listens or connects.
    void opcionesMalas_data()
    {
        QTest::addColumn<QStringList>("opciones");
        QTest::addColumn<QString>("error");
        const QString tls = QStringLiteral("mqtts://127.0.0.1:1");
        QTest::newRow("no shop") << QStringList{"--mqtt", tls} << "--tienda";
        QTest::newRow("the shop todas") << QStringList{"--mqtt", tls, "--tienda", "todas"}
                                        << "\"todas\" es el nombre de todas las tiendas";
        QTest::newRow("a CA without TLS")
            << QStringList{"--mqtt", "mqtt://127.0.0.1:1", "--tienda", "t1", "--ca", "ca.pem"}
            << "--ca es para un broker con TLS (mqtts://).";
        QTest::newRow("a CA that is not there")
            << QStringList{"--mqtt", tls, "--tienda", "t1", "--ca", "no-esta.pem"}
            << "--ca: no se encuentra el archivo \"no-esta.pem\".";
        QTest::newRow("a password without a user")
            << QStringList{"--mqtt", tls, "--tienda", "t1", "--clave-archivo", "clave"}
            << "--clave-archivo va con --usuario.";
    }
    void opcionesMalas()
    {
        QFETCH(QStringList, opciones);
        QFETCH(QString, error);
        QProcess servir;
        servir.setWorkingDirectory(carpeta(QStringLiteral("opciones")));
        servir.start(QStringLiteral(CARTEL_CLI),
                     QStringList{QStringLiteral("servir"), QStringLiteral("--escuchar"),
                                 QStringLiteral("127.0.0.1:0")} +
                         opciones);
        QVERIFY(servir.waitForFinished(Espera));
        QCOMPARE(servir.exitCode(), 2);
        const QString errores = QString::fromUtf8(servir.readAllStandardError());
        QVERIFY2(errores.contains(error), qPrintable(errores));
        QVERIFY2(!errores.contains(QStringLiteral("http://")), qPrintable(errores));
    }

    // `cartel servir --mqtt` says on standard error when it is connected; its state is "en
    // línea", and "fuera de línea" both when the process dies (its will) and when it stops.
    void estadoYTestamento()
    {
        const QString c = carpeta(QStringLiteral("t9"));
        QProcess servir;
        servir.setProgram(QStringLiteral(CARTEL_CLI));
        servir.setArguments({QStringLiteral("servir"), QStringLiteral("--carpeta"), c,
                             QStringLiteral("--escuchar"), QStringLiteral("127.0.0.1:0"),
                             QStringLiteral("--mqtt"), m_broker->url(), QStringLiteral("--tienda"),
                             QStringLiteral("t9")});
        const auto estado = [&] {
            const QList<QByteArray> lista = m_central->todosDe(QStringLiteral("cartel/t9/estado"));
            return lista.isEmpty() ? QString() : QString::fromUtf8(lista.last());
        };
        // Killed, the broker says it with the will; stopped, the box says it itself.
        for (const bool matar : {true, false}) {
            servir.start();
            QByteArray errores;
            QVERIFY(QTest::qWaitFor(
                [&] {
                    errores += servir.readAllStandardError();
                    return errores.contains("conectado al broker");
                },
                Espera));
            QVERIFY(
                QTest::qWaitFor([&] { return estado() == QStringLiteral("en línea"); }, Espera));
            if (matar)
                servir.kill();
            else
                servir.terminate();
            QVERIFY(servir.waitForFinished(Espera));
            if (!matar)
                QCOMPARE(servir.exitCode(), 0);
            QVERIFY(QTest::qWaitFor([&] { return estado() == QStringLiteral("fuera de línea"); },
                                    Espera));
        }
    }
};

QTEST_GUILESS_MAIN(TestFlota)
#include "test_flota.moc"
