// The MQTT client against a Mosquitto broker of the test's own on 127.0.0.1: the broker's
// address as the command line takes it, retained messages, a session kept while the client was
// away, and a broker that stops and comes back.

#include "servidor/core/Mqtt.h"
#include "tests/support/BrokerDePrueba.h"
#include "tests/support/ClienteDePrueba.h"

#include <QTemporaryDir>
#include <QTest>

namespace
{
// Every wait in these tests shares this limit from the helper client. It is passed as the
// millisecond timeout to QTest::qWaitFor and to QSignalSpy::wait.
constexpr int Espera = ClienteDePrueba::Espera;
} // namespace

// Each test slot gets a new broker from init and loses it in cleanup. The temporary directory
// lasts for the whole run and is emptied between slots.
class TestMqtt : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Null until init succeeds, and null again after cleanup. opciones dereferences it, so only
    // code that runs after a successful init may call that helper.
    std::unique_ptr<BrokerDePrueba> m_broker;

    // Options that point at the current broker, built by the broker helper from the given id.
    // sesionPersistente passes the same id twice to reach one stored session.
    servidor::OpcionesMqtt opciones(const QString &id = {}) const { return m_broker->opciones(id); }

private Q_SLOTS:
    // When mosquitto is missing, every slot is skipped before any broker is made. Otherwise a
    // broker is started with its files under the "broker" subfolder.
    void init()
    {
        if (!BrokerDePrueba::instalado())
            QSKIP("mosquitto no está instalado en este equipo.");
        QVERIFY(m_dir.isValid());
        m_broker = std::make_unique<BrokerDePrueba>(m_dir.filePath(QStringLiteral("broker")));
        QVERIFY(m_broker->iniciar());
    }
    // The broker object is reset before its folder is wiped. The folder is then recreated empty,
    // so the next test's broker finds nothing left behind by this one.
    void cleanup()
    {
        m_broker.reset();
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    // Rows that deUrl must refuse carry port 0 and an empty host. Accepted rows show the default
    // ports when the URL gives none, 1883 for mqtt and 8883 for mqtts, and the IPv6 host without
    // its brackets.
    void deUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("puerto"); // 0: refused
        QTest::addColumn<bool>("tls");

        QTest::newRow("mqtt con puerto") << "mqtt://127.0.0.1:1884"
                                         << "127.0.0.1" << 1884 << false;
        QTest::newRow("mqtt sin puerto") << "mqtt://broker.local"
                                         << "broker.local" << 1883 << false;
        QTest::newRow("mqtts sin puerto") << "mqtts://broker.local"
                                          << "broker.local" << 8883 << true;
        QTest::newRow("IPv6") << "mqtt://[::1]:2000"
                              << "::1" << 2000 << false;
        QTest::newRow("barra final") << "mqtt://broker.local:1/"
                                     << "broker.local" << 1 << false;
        QTest::newRow("otro esquema") << "http://broker.local"
                                      << "" << 0 << false;
        QTest::newRow("sin esquema") << "broker.local:1883"
                                     << "" << 0 << false;
        QTest::newRow("sin host") << "mqtt://:1883"
                                  << "" << 0 << false;
        QTest::newRow("puerto 0") << "mqtt://broker.local:0"
                                  << "" << 0 << false;
        QTest::newRow("puerto grande") << "mqtt://broker.local:70000"
                                       << "" << 0 << false;
        QTest::newRow("usuario en la url") << "mqtt://ana:x@broker.local"
                                           << "" << 0 << false;
        QTest::newRow("ruta") << "mqtt://broker.local/cartel"
                              << "" << 0 << false;
    }
    void deUrl()
    {
        QFETCH(QString, url);
        QFETCH(QString, host);
        QFETCH(int, puerto);
        QFETCH(bool, tls);
        QString motivo;
        const auto o = servidor::OpcionesMqtt::deUrl(url, &motivo);
        // A zero port in the row means refusal. Then no options may come back, and the reason must
        // begin with the option's name.
        if (puerto == 0) {
            QVERIFY(!o);
            QVERIFY(motivo.startsWith(QStringLiteral("--mqtt: ")));
            return;
        }
        // On failure, the parser's reason is printed as the message.
        QVERIFY2(o, qPrintable(motivo));
        QCOMPARE(o->host, host);
        QCOMPARE(int(o->puerto), puerto);
        QCOMPARE(o->tls, tls);
    }

    // A retained message, with any bytes, reaches a client that subscribes later, marked
    // retained; one published while that client is subscribed comes live.
    void retenido()
    {
        ClienteDePrueba a(opciones(QStringLiteral("prueba-a")));
        QString motivo;
        QVERIFY2(a.mqtt.iniciar(&motivo), qPrintable(motivo));
        QVERIFY(a.esperarConexion());
        // The explicit length of 8 keeps the leading NUL byte and the 0xff byte: 1 + 1 + 1 + 2 + 3
        // bytes. Building from the bare literal would stop at the NUL and leave an empty array.
        const QByteArray bytes("\x00\x01\xff\r\nfin", 8);
        QVERIFY(a.publicarConAcuse(QStringLiteral("cartel/t/mensajes/x.fmg"), bytes, true));

        ClienteDePrueba b(opciones(QStringLiteral("prueba-b")));
        // The subscription is registered before iniciar. No live publish follows, so the retained
        // copy has to arrive once the client connects.
        b.mqtt.suscribir(QStringLiteral("cartel/t/#"));
        QVERIFY2(b.mqtt.iniciar(&motivo), qPrintable(motivo));
        QVERIFY(QTest::qWaitFor([&] { return b.de(QStringLiteral("cartel/t/mensajes/x.fmg")); },
                                Espera));
        QCOMPARE(b.de(QStringLiteral("cartel/t/mensajes/x.fmg"))->carga, bytes);
        QVERIFY(b.de(QStringLiteral("cartel/t/mensajes/x.fmg"))->retenido);

        QVERIFY(a.publicarConAcuse(QStringLiteral("cartel/t/ordenes"), "uno", false));
        QVERIFY(QTest::qWaitFor([&] { return b.de(QStringLiteral("cartel/t/ordenes")); }, Espera));
        QVERIFY(!b.de(QStringLiteral("cartel/t/ordenes"))->retenido);
        // Exactly two messages: the retained one once and the live one once. Any duplicate
        // delivery would raise the count.
        QCOMPARE(b.recibidos.size(), 2);
    }

    // A persistent session: what is published while its client is away comes when it is back,
    // once, without subscribing anew; a clean end publishes no will.
    void sesionPersistente()
    {
        QString motivo;
        ClienteDePrueba testigo(opciones(QStringLiteral("prueba-testigo")));
        testigo.mqtt.suscribir(QStringLiteral("cartel/t/estado"));
        QVERIFY(testigo.mqtt.iniciar(&motivo));
        QVERIFY(testigo.esperarConexion());
        // caja and vuelta share this id and its will. Reconnecting under the same id is what lets
        // the broker hand back the session.
        servidor::OpcionesMqtt o = opciones(QStringLiteral("cartel-t"));
        o.temaTestamento = QStringLiteral("cartel/t/estado");
        o.testamento = "fuera de línea";
        {
            ClienteDePrueba caja(o);
            caja.mqtt.suscribir(QStringLiteral("cartel/t/ordenes"));
            QVERIFY(caja.mqtt.iniciar(&motivo));
            QVERIFY(caja.esperarConexion());
            // cleanup wiped the broker's storage, so this first connect finds no stored session.
            QVERIFY(!caja.ultimaSesionPresente);
            // The spy is made before terminar so that the terminado signal cannot be missed.
            QSignalSpy fin(&caja.mqtt, &servidor::ClienteMqtt::terminado);
            caja.mqtt.terminar();
            QVERIFY(fin.wait(Espera));
        }
        ClienteDePrueba central(opciones(QStringLiteral("prueba-central")));
        QVERIFY(central.mqtt.iniciar(&motivo));
        QVERIFY(central.esperarConexion());
        // This is published while caja is away. It reaches vuelta only if the broker kept caja's
        // subscription in the session.
        QVERIFY(central.publicarConAcuse(QStringLiteral("cartel/t/ordenes"), "mientras", false));

        ClienteDePrueba vuelta(o);
        vuelta.mqtt.suscribir(QStringLiteral("cartel/t/ordenes"));
        QVERIFY(vuelta.mqtt.iniciar(&motivo));
        QVERIFY(vuelta.esperarConexion());
        // This time the broker reports an existing session, and vuelta receives "mientras" with no
        // new subscription of its own.
        QVERIFY(vuelta.ultimaSesionPresente);
        QVERIFY(QTest::qWaitFor([&] { return !vuelta.recibidos.isEmpty(); }, Espera));
        // Anything more would have come with the first.
        QVERIFY(central.publicarConAcuse(QStringLiteral("cartel/t/ordenes"), "después", false));
        QVERIFY(QTest::qWaitFor([&] { return vuelta.recibidos.size() >= 2; }, Espera));
        // The wait was for at least two messages. Checking for exactly two makes a repeated
        // delivery of the queued message fail the test.
        QCOMPARE(vuelta.recibidos.size(), 2);
        QCOMPARE(vuelta.recibidos[0].carga, QByteArray("mientras"));
        QCOMPARE(vuelta.recibidos[1].carga, QByteArray("después"));
        // The witness is subscribed to the will topic. It receives nothing, because the clean
        // terminar published no will.
        QCOMPARE(testigo.recibidos.size(), 0);
    }

    // The broker stops: the client says why; it comes back on the same port with its
    // persistence: the client connects again by itself and gets what it missed.
    void brokerReiniciado()
    {
        QString motivo;
        ClienteDePrueba caja(opciones(QStringLiteral("cartel-r")));
        caja.mqtt.suscribir(QStringLiteral("cartel/r/#"));
        QVERIFY(caja.mqtt.iniciar(&motivo));
        QVERIFY(caja.esperarConexion());
        QVERIFY(caja.mqtt.conectado());
        m_broker->detener();
        // Stopping the broker must produce a reason in perdidas. The client must also stop
        // reporting itself connected.
        QVERIFY(QTest::qWaitFor([&] { return !caja.perdidas.isEmpty(); }, Espera));
        QVERIFY(!caja.mqtt.conectado());
        QVERIFY(m_broker->iniciar());
        QVERIFY(caja.esperarConexion(2));
        // The restarted broker reuses the same folder. The client's session therefore survives the
        // restart, and the broker reports it on reconnect.
        QVERIFY(caja.ultimaSesionPresente);
        ClienteDePrueba central(opciones(QStringLiteral("prueba-central")));
        QVERIFY(central.mqtt.iniciar(&motivo));
        QVERIFY(central.esperarConexion());
        QVERIFY(central.publicarConAcuse(QStringLiteral("cartel/r/ordenes"), "tras", false));
        QVERIFY(
            QTest::qWaitFor([&] { return caja.de(QStringLiteral("cartel/r/ordenes")); }, Espera));
        // Only the stop counts as a loss; neither the reconnection nor the publish afterwards adds
        // one.
        QCOMPARE(caja.perdidas.size(), 1);
    }

    // A broker that is not there is not an error: it is said, and tried again.
    void brokerAusente()
    {
        QString motivo;
        // The broker is stopped before the client starts. iniciar still returns true, and the
        // refusal shows up later in perdidas.
        m_broker->detener();
        ClienteDePrueba caja(opciones(QStringLiteral("cartel-a")));
        QVERIFY(caja.mqtt.iniciar(&motivo));
        QVERIFY(QTest::qWaitFor([&] { return !caja.perdidas.isEmpty(); }, Espera));
        QVERIFY2(caja.perdidas.first().contains(QStringLiteral("rechazó")),
                 qPrintable(caja.perdidas.first()));
        // Restarting the broker lets the client's retries succeed without calling iniciar again.
        QVERIFY(m_broker->iniciar());
        QVERIFY(caja.esperarConexion());
    }

    // A CA file that is not there is refused at once, with its name.
    void caAusente()
    {
        servidor::OpcionesMqtt o = opciones(QStringLiteral("prueba-tls"));
        o.tls = true;
        o.ca = m_dir.filePath(QStringLiteral("nada.pem"));
        servidor::ClienteMqtt c(o);
        QString motivo;
        // No broker needs to be contacted here. The missing CA file makes iniciar fail straight
        // away, and the reason names the file.
        QVERIFY(!c.iniciar(&motivo));
        QVERIFY2(motivo.contains(QStringLiteral("nada.pem")), qPrintable(motivo));
    }
};

// Builds a main that needs no GUI. The moc include compiles the Q_OBJECT class declared in this
// .cpp file.
QTEST_GUILESS_MAIN(TestMqtt)
#include "test_mqtt.moc"
