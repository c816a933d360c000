// The web server's limits, against raw sockets on 127.0.0.1: what a client that misbehaves
// gets, and streams.

#include "servidor/core/Http.h"

#include <QTcpSocket>
#include <QTest>
#include <QTimer>

using namespace servidor;
using namespace std::chrono_literals;

namespace
{

// Answers every request with its method, path and body size; /flujo opens a stream the test
// writes to.
class Eco final : public Manejador
{
public:
    std::optional<Respuesta> cabeceras(const Peticion &p, qint64 *limite) override
    {
        *limite = 1000;
        if (p.ruta == "/rechazo")
            return Respuesta{403, {}, "no", {}, false};
        return std::nullopt;
    }
    Respuesta atender(const Peticion &p) override
    {
        ++atendidas;
        if (p.ruta == "/flujo") {
            flujo = std::make_shared<Flujo>();
            flujo->alCerrar = [this] { ++cerrados; };
            return Respuesta{200, {{"Content-Type", "text/event-stream"}}, {}, flujo, false};
        }
        return Respuesta{200,
                         {},
                         p.metodo + ' ' + p.ruta + ' ' + QByteArray::number(p.cuerpo.size()),
                         {},
                         false};
    }
    int atendidas = 0;
    int cerrados = 0;
    std::shared_ptr<Flujo> flujo;
};

// A raw client: sends bytes, reads what comes until the server closes or the wait ends.
struct Cliente {
    QTcpSocket s;
    QByteArray recibido;

    bool conectar(quint16 puerto)
    {
        QObject::connect(&s, &QTcpSocket::readyRead, [this] { recibido += s.readAll(); });
        s.connectToHost(QHostAddress::LocalHost, puerto);
        return QTest::qWaitFor([this] { return s.state() == QAbstractSocket::ConnectedState; },
                               5000);
    }
    void enviar(const QByteArray &b)
    {
        s.write(b);
        s.flush();
    }
    bool esperarCierre(int ms = 5000)
    {
        return QTest::qWaitFor([this] { return s.state() == QAbstractSocket::UnconnectedState; },
                               ms);
    }
    bool esperar(const QByteArray &texto, int ms = 5000)
    {
        return QTest::qWaitFor([&] { return recibido.contains(texto); }, ms);
    }
    int estado() const
    {
        // "HTTP/1.1 200 OK"
        return recibido.startsWith("HTTP/1.") ? recibido.mid(9, 3).toInt() : 0;
    }
};

} // namespace

class TestHttp : public QObject
{
    Q_OBJECT

    Eco m_eco;
    std::unique_ptr<ServidorHttp> m_servidor;

private Q_SLOTS:
    void init()
    {
        m_eco = Eco();
        m_servidor = std::make_unique<ServidorHttp>(m_eco);
        Limites l;
        l.inactividad = 400ms;
        l.latido = 200ms;
        l.conexiones = 4;
        m_servidor->setLimites(l);
        QCOMPARE(m_servidor->escuchar(QHostAddress::LocalHost, 0), QString());
        QVERIFY(m_servidor->puerto() != 0);
    }
    void cleanup() { m_servidor.reset(); }

    void respuestas_data()
    {
        QTest::addColumn<QByteArray>("peticion");
        QTest::addColumn<int>("estado");
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::addColumn<bool>("cierra");

        QTest::newRow("get") << QByteArray("GET /a HTTP/1.1\r\nHost: x\r\n\r\n") << 200
                             << QByteArray("GET /a 0") << false;
        QTest::newRow("cuerpo")
            << QByteArray("POST /b HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhola!") << 200
            << QByteArray("POST /b 5") << false;
        QTest::newRow("cuerpo en trozos")
            << QByteArray("POST /c HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n")
            << 200 << QByteArray("POST /c 5") << false;
        // Refused before the body: the body is never read, the connection closes.
        QTest::newRow("rechazo antes del cuerpo")
            << QByteArray("POST /rechazo HTTP/1.1\r\nHost: x\r\nContent-Length: 900\r\n\r\n") << 403
            << QByteArray("no") << true;
        QTest::newRow("cuerpo declarado demasiado grande")
            << QByteArray("POST /d HTTP/1.1\r\nHost: x\r\nContent-Length: 1001\r\n\r\n") << 413
            << QByteArray() << true;
        QTest::newRow("cuerpo en trozos demasiado grande")
            << (QByteArray("POST /e HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n") +
                "3e8\r\n" + QByteArray(1000, 'a') + "\r\n1\r\nb\r\n")
            << 413 << QByteArray() << true;
        QTest::newRow("cabeceras de 60 KiB")
            << ("GET /f HTTP/1.1\r\nHost: x\r\nX-Largo: " + QByteArray(60 * 1024, 'a') + "\r\n\r\n")
            << 200 << QByteArray("GET /f 0") << false;
        QTest::newRow("cabeceras de más de 64 KiB")
            << ("GET /g HTTP/1.1\r\nHost: x\r\nX-Largo: " + QByteArray(65 * 1024, 'a') + "\r\n\r\n")
            << 431 << QByteArray() << true;
        // Estado 0: closed, with a refusal or without an answer.
        QTest::newRow("cabeceras de 200 KiB")
            << ("GET /g HTTP/1.1\r\nHost: x\r\nX-Largo: " + QByteArray(200 * 1024, 'a') +
                "\r\n\r\n")
            << 0 << QByteArray() << true;
        QTest::newRow("no es HTTP") << QByteArray("hola\r\n\r\n") << 0 << QByteArray() << true;
    }
    void respuestas()
    {
        QFETCH(QByteArray, peticion);
        QFETCH(int, estado);
        QFETCH(QByteArray, cuerpo);
        QFETCH(bool, cierra);
        Cliente c;
        QVERIFY(c.conectar(m_servidor->puerto()));
        c.enviar(peticion);
        if (estado == 0) {
            QVERIFY(c.esperarCierre(1000));
            QVERIFY2(c.recibido.isEmpty() || c.estado() >= 400, c.recibido.constData());
            QCOMPARE(m_eco.atendidas, 0);
            return;
        }
        QVERIFY2(QTest::qWaitFor([&] { return c.recibido.contains("\r\n\r\n"); }, 5000),
                 c.recibido.constData());
        QCOMPARE(c.estado(), estado);
        if (!cuerpo.isEmpty())
            QVERIFY2(c.esperar(cuerpo), c.recibido.constData());
        if (cierra) {
            // Closed at once: well before the idle time-out would close it.
            QVERIFY(c.esperarCierre(300));
        }
    }

    // A connection that sends nothing, and one whose request trickles in a byte at a time
    // faster than the idle time, are both closed.
    void inactivas()
    {
        Cliente callada;
        QVERIFY(callada.conectar(m_servidor->puerto()));
        Cliente lenta;
        QVERIFY(lenta.conectar(m_servidor->puerto()));
        const QByteArray peticion =
            "GET /lenta HTTP/1.1\r\nHost: x\r\nX-Relleno: " + QByteArray(200, 'a') + "\r\n\r\n";
        qsizetype enviado = 0;
        QTimer goteo;
        connect(&goteo, &QTimer::timeout, [&] {
            if (enviado < peticion.size())
                lenta.enviar(peticion.mid(enviado++, 1));
        });
        goteo.start(50);
        QVERIFY(callada.esperarCierre(10000));
        QVERIFY(lenta.esperarCierre(10000));
        QVERIFY(enviado < peticion.size());
        QCOMPARE(m_eco.atendidas, 0);
    }

    // Past the limit a new connection waits, unanswered, until one of those open closes.
    void demasiadasConexiones()
    {
        std::vector<std::unique_ptr<Cliente>> abiertas;
        for (int i = 0; i < 4; ++i) {
            abiertas.push_back(std::make_unique<Cliente>());
            QVERIFY(abiertas.back()->conectar(m_servidor->puerto()));
        }
        QVERIFY(QTest::qWaitFor([&] { return m_servidor->conexionesAbiertas() == 4; }, 5000));
        Cliente otra;
        QVERIFY(otra.conectar(m_servidor->puerto()));
        otra.enviar("GET /otra HTTP/1.1\r\nHost: x\r\n\r\n");
        abiertas.front()->enviar("GET /h HTTP/1.1\r\nHost: x\r\n\r\n");
        QVERIFY(abiertas.front()->esperar("GET /h 0"));
        QVERIFY(otra.recibido.isEmpty());
        QCOMPARE(m_servidor->conexionesAbiertas(), 4);
        abiertas.back()->s.abort();
        QVERIFY(otra.esperar("GET /otra 0"));
    }

    // A stream sends what is written as it is written, a comment when quiet, and tells when the
    // client has gone.
    void flujo()
    {
        Cliente c;
        QVERIFY(c.conectar(m_servidor->puerto()));
        c.enviar("GET /flujo HTTP/1.1\r\nHost: x\r\n\r\n");
        QVERIFY(QTest::qWaitFor([&] { return m_eco.flujo != nullptr; }, 5000));
        QVERIFY(c.esperar("text/event-stream"));
        m_eco.flujo->escribir("data: uno\n\n");
        QVERIFY(c.esperar("data: uno\n\n"));
        // Longer than the idle time, quiet: kept open by the comment lines.
        QVERIFY(c.esperar(":\n\n", 2000));
        QTest::qWait(600);
        m_eco.flujo->escribir("data: dos\n\n");
        QVERIFY(c.esperar("data: dos\n\n"));
        c.s.abort();
        QVERIFY(QTest::qWaitFor([&] { return m_eco.cerrados == 1; }, 5000));
        QVERIFY(m_eco.flujo->cerrado());
        m_eco.flujo->escribir("data: tres\n\n"); // nobody there: nothing happens
    }

    // A stream that ends closes its body; the connection serves the next request.
    void flujoTerminado()
    {
        Cliente c;
        QVERIFY(c.conectar(m_servidor->puerto()));
        c.enviar("GET /flujo HTTP/1.1\r\nHost: x\r\n\r\n");
        QVERIFY(QTest::qWaitFor([&] { return m_eco.flujo != nullptr; }, 5000));
        m_eco.flujo->escribir("data: fin\n\n");
        m_eco.flujo->terminar();
        QVERIFY(c.esperar("0\r\n\r\n"));
        QVERIFY(QTest::qWaitFor([&] { return m_eco.cerrados == 1; }, 5000));
        c.enviar("GET /i HTTP/1.1\r\nHost: x\r\n\r\n");
        QVERIFY(c.esperar("GET /i 0"));
    }
};

QTEST_GUILESS_MAIN(TestHttp)
#include "test_http.moc"
