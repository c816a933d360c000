// cartel servir's API against the server on 127.0.0.1 with port 0, over raw HTTP: who may do
// what, the names it takes, a message changed meanwhile, and recordings into virtual signs.

#include "cli/Cola.h"
#include "cli/Planificador.h"
#include "cli/Servicio.h"
#include "message/core/Documento.h"
#include "message/core/Planes.h"
#include "message/core/mdlArchivos.h"
#include "servidor/core/Dispositivos.h"
#include "servidor/core/Escucha.h"
#include "servidor/core/Http.h"
#include "tests/support/CartelDePrueba.h"
#include "tests/support/EstadoDePrueba.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace
{

// Parsed reply of one request. `estado` stays 0 when there was no connection or the bytes did not
// begin with an HTTP/1.1 status line, so a test can compare against 0 to mean "no HTTP answer at
// all".
struct Contestacion {
    int estado = 0;
    QByteArray cabeceras;
    QByteArray cuerpo;
    // A body that is not a JSON object yields an empty object, so later `value()` lookups give
    // undefined values and `toString()` gives an empty string rather than failing.
    QJsonObject json() const { return QJsonDocument::fromJson(cuerpo).object(); }
    // Looks up a header by name, ignoring case, and returns the value of the first matching line,
    // or empty when none matches.
    QByteArray cabecera(const QByteArray &nombre) const
    {
        // Lines end in "\r\n" and are split at '\n' only, so each line keeps a trailing '\r',
        // which the final `trimmed()` removes. The status line is part of `cabeceras` but never
        // matches, because it has no "name:" prefix.
        for (const QByteArray &l : cabeceras.split('\n')) {
            // The ':' is part of the prefix, so asking for "etag" does not match a header such as
            // "etagx:". `mid` then skips the name and the colon.
            if (l.toLower().startsWith(nombre.toLower() + ':'))
                return l.mid(nombre.size() + 1).trimmed();
        }
        // An empty result lets tests compare a missing header with an expected empty value.
        return {};
    }
};

// The body of a chunked answer.
QByteArray sinTrozos(QByteArray resto)
{
    // Each chunk is a hex size line, CRLF, that many bytes, then CRLF. For example,
    // "5\r\nhello\r\n0\r\n\r\n" finds CRLF at 1, so `largo` is 5 and "hello" is appended. `resto`
    // then moves by 1+2+5+2 = 10 to "0\r\n\r\n", where size 0 ends the loop.
    QByteArray cuerpo;
    for (;;) {
        const qsizetype fin = resto.indexOf("\r\n");
        // A stream cut short, for example when `pedir` stopped at `hasta`, returns the chunks
        // decoded so far.
        if (fin < 0)
            return cuerpo;
        bool ok = false;
        // A size line with extensions, such as "5;x=y", does not parse as hex, so decoding stops
        // there with what has been gathered.
        const qsizetype largo = resto.left(fin).toLongLong(&ok, 16);
        if (!ok || largo == 0)
            return cuerpo;
        // `mid` clamps at the end of the data, so a truncated last chunk still contributes its
        // partial bytes.
        cuerpo += resto.mid(fin + 2, largo);
        resto = resto.mid(fin + 2 + largo + 2);
    }
}

// One request on its own connection, read until the server closes it. `hasta`: for a stream,
// stop reading once this text has come.
Contestacion pedir(quint16 puerto, const QByteArray &metodo, const QByteArray &ruta,
                   QList<QByteArray> cabeceras = {}, const QByteArray &cuerpo = {},
                   const QByteArray &hasta = {})
{
    // A fresh socket per call, so requests never share a connection or its state.
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, puerto);
    // On connect failure the default reply is returned, with `estado` 0.
    if (!s.waitForConnected(5000))
        return {};
    // A Host header is added only when the caller supplied none, which lets the tests send a
    // foreign Host and expect 421.
    bool conHost = false;
    for (const QByteArray &c : cabeceras)
        conHost = conHost || c.toLower().startsWith("host:");
    if (!conHost)
        cabeceras.prepend("Host: 127.0.0.1:" + QByteArray::number(puerto));
    // The header list is never empty here, because Host was prepended if missing. "Connection:
    // close" makes the server end the connection, and the wait loop below treats that as the end
    // of the answer.
    QByteArray peticion = metodo + ' ' + ruta + " HTTP/1.1\r\n" + cabeceras.join("\r\n") +
                          "\r\nConnection: close\r\n";
    // POST, PUT and PATCH always carry a Content-Length, even "Content-Length: 0" for an empty
    // body. Other methods carry one only when there is a body.
    if (!cuerpo.isEmpty() || metodo == "POST" || metodo == "PUT" || metodo == "PATCH")
        peticion += "Content-Length: " + QByteArray::number(cuerpo.size()) + "\r\n";
    // The blank line ends the headers, and the body follows unchanged.
    s.write(peticion + "\r\n" + cuerpo);
    QByteArray todo;
    // `qWaitFor` keeps the event loop running, so socket data arrives while it polls. It stops
    // when the server closes the connection or `hasta` appears. The result is ignored: after 30 s,
    // whatever arrived is parsed anyway.
    [[maybe_unused]] const bool acabo = QTest::qWaitFor(
        [&] {
            todo += s.readAll();
            return s.state() == QAbstractSocket::UnconnectedState ||
                   (!hasta.isEmpty() && todo.contains(hasta));
        },
        30000);
    // This drains bytes that arrived between the last poll and the loop's exit.
    todo += s.readAll();
    Contestacion c;
    const qsizetype fin = todo.indexOf("\r\n\r\n");
    // A plaintext request to a TLS port, or a silent server, gives no "HTTP/1.1 " prefix, so the
    // reply keeps `estado` 0.
    if (!todo.startsWith("HTTP/1.1 ") || fin < 0)
        return c;
    // "HTTP/1.1 " is 9 bytes long, so the next three are the code. For example, "HTTP/1.1 412
    // Precondition Failed" gives 412.
    c.estado = todo.mid(9, 3).toInt();
    // The stored headers include the status line itself.
    c.cabeceras = todo.left(fin);
    c.cuerpo = todo.mid(fin + 4);
    // Chunked bodies are decoded only when the header value is exactly "chunked".
    if (c.cabecera("transfer-encoding") == "chunked")
        c.cuerpo = sinTrozos(c.cuerpo);
    return c;
}

// Compact JSON text, used as request bodies.
QByteArray json(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

} // namespace

// Each test gets, through `init`/`cleanup`, a freshly copied folder, two paired devices, a queue,
// a scheduler, the service and an HTTP server on a free local port.
class TestServicio : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Later members hold references to earlier ones: the service uses devices, queue and
    // scheduler, and the server uses the service. `cleanup` therefore resets them in reverse
    // order.
    std::unique_ptr<servidor::Dispositivos> m_dispositivos;
    std::unique_ptr<cli::Cola> m_cola;
    std::unique_ptr<cli::Planificador> m_planificador;
    std::unique_ptr<cli::Servicio> m_servicio;
    std::unique_ptr<servidor::ServidorHttp> m_http;
    QByteArray m_dueno;    ///< a dueño's token
    QByteArray m_operador; ///< an operador's token
    // The devices' clock reads this member on every call, so a test that moves it forward makes
    // pairing codes expire without waiting.
    QDateTime m_ahora = QDateTime::currentDateTimeUtc();

    // The port the system actually chose, since `init` listens on port 0.
    quint16 puerto() const { return m_http->puerto(); }
    QString carpeta() const { return m_dir.path(); }
    QString mensaje(const QString &nombre) const
    {
        // Messages live under the folder's "mensajes" subfolder.
        return QDir(carpeta()).filePath(QStringLiteral("mensajes/") + nombre);
    }
    // Header form for authenticating with a bearer token.
    QByteArray portador(const QByteArray &token) const { return "Authorization: Bearer " + token; }
    // Sends the session cookie together with the CSRF cookie, both derived from the same token. A
    // CSRF header must match `csrfDe` of the cookie's token to be accepted.
    QByteArray galleta(const QByteArray &token) const
    {
        return "Cookie: cartel_sesion=" + token +
               "; cartel_csrf=" + servidor::Dispositivos::csrfDe(token);
    }
    // The CSRF header for a token. Pairing it with another token's cookie is refused, as a
    // `seguridad` row checks.
    QByteArray csrf(const QByteArray &token) const
    {
        return "X-Cartel-Csrf: " + servidor::Dispositivos::csrfDe(token);
    }

private Q_SLOTS:
    void init()
    {
        // Every test writes into this directory, so it must exist.
        QVERIFY(m_dir.isValid());
        // Copies fonts and messages from the prepared data. Each target file is removed first
        // because `QFile::copy` does not overwrite an existing file.
        for (const QString &sub : {QStringLiteral("tipografias"), QStringLiteral("mensajes")}) {
            QDir().mkpath(QDir(carpeta()).filePath(sub));
            const QDir origen(QDir(QStringLiteral(DATOS_HECHOS)).filePath(sub));
            for (const QString &f : origen.entryList(QDir::Files)) {
                QFile::remove(QDir(carpeta()).filePath(sub + QLatin1Char('/') + f));
                QVERIFY(QFile::copy(origen.filePath(f),
                                    QDir(carpeta()).filePath(sub + QLatin1Char('/') + f)));
            }
        }
        // The lambda reads `m_ahora` at each call, not once, so later assignments to `m_ahora`
        // take effect.
        m_dispositivos = std::make_unique<servidor::Dispositivos>(carpeta());
        m_dispositivos->setReloj([this] { return m_ahora; });
        servidor::Tiempos t;
        // The 60 s code life is what `emparejamiento` exceeds by stepping the clock 61 s.
        t.vidaCodigo = 60s;
        t.esperaInicial = 0ms;
        t.esperaMaxima = 0ms;
        m_dispositivos->setTiempos(t);
        // `cargar` returns an empty string on success.
        QCOMPARE(m_dispositivos->cargar(), QString());
        // One device per role. Their tokens feed the `@`, `#` and `!` markers in `seguridad`.
        const auto a = m_dispositivos->agregar(QStringLiteral("Caja"), servidor::Rol::Dueno);
        const auto b =
            m_dispositivos->agregar(QStringLiteral("Mostrador"), servidor::Rol::Operador);
        QVERIFY(a.hecho() && b.hecho());
        m_dueno = a.token;
        m_operador = b.token;
        m_cola = std::make_unique<cli::Cola>(carpeta());
        // Test durations from the support code are given to the queue.
        m_cola->setDuraciones(duracionesDePrueba());
        m_planificador = std::make_unique<cli::Planificador>(carpeta(), *m_cola);
        // Only these Host names are accepted. A request naming any other Host is answered with
        // 421, as the `seguridad` rows check.
        m_servicio = std::make_unique<cli::Servicio>(
            carpeta(), *m_dispositivos, *m_cola, *m_planificador,
            QSet<QString>{QStringLiteral("127.0.0.1"), QStringLiteral("localhost")});
        m_servicio->setIntervaloEventos(20);
        m_http = std::make_unique<servidor::ServidorHttp>(*m_servicio);
        servidor::Limites l;
        // Connections idle for 2 s are closed by the server.
        l.inactividad = 2s;
        m_http->setLimites(l);
        // Port 0 lets the system pick a free port. An empty string means listening started.
        QCOMPARE(m_http->escuchar(QHostAddress::LocalHost, 0), QString());
    }
    void cleanup()
    {
        // The server goes first so no request can reach a service that is already destroyed.
        m_http.reset();
        m_servicio.reset();
        m_planificador.reset();
        m_cola.reset();
        m_dispositivos.reset();
        // `m_dir` is one directory shared by every test of the object. It is emptied and recreated
        // so the next `init` starts from fresh copies and `seguridad`'s symlink can be made again.
        QDir(carpeta()).removeRecursively();
        QDir().mkpath(carpeta());
    }

    // Who may do what, and what the server takes, each checked before anything is done.
    void seguridad_data()
    {
        // In the header list, "@rol", "#rol" and "!rol" are markers that `seguridad` replaces with
        // that role's bearer, cookie or CSRF header. Other entries are sent as written.
        QTest::addColumn<QByteArray>("metodo");
        QTest::addColumn<QByteArray>("ruta");
        QTest::addColumn<QByteArrayList>("cabeceras");
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::addColumn<int>("estado");

        const QByteArray dueno = "dueño";
        const QByteArray put = R"({"parrafos": []})";
        QTest::newRow("sin token") << QByteArray("GET") << QByteArray("/api/mensajes")
                                   << QByteArrayList{} << QByteArray() << 401;
        QTest::newRow("token que no es de nadie")
            << QByteArray("GET") << QByteArray("/api/mensajes")
            << QByteArrayList{"Authorization: Bearer xyz"} << QByteArray() << 401;
        // A valid owner token does not help: the Host check answers 421 regardless of
        // authentication.
        QTest::newRow("otro Host")
            << QByteArray("GET") << QByteArray("/api/mensajes")
            << QByteArrayList{"Host: cartel.example.com", "@dueño"} << QByteArray() << 421;
        // The page route is checked against Host as well, not only the API.
        QTest::newRow("otro Host, la página")
            << QByteArray("GET") << QByteArray("/") << QByteArrayList{"Host: 127.0.0.9:8046"}
            << QByteArray() << 421;
        // A write authenticated by cookie needs the CSRF header, or it gets 403.
        QTest::newRow("galleta sin CSRF")
            << QByteArray("PUT") << QByteArray("/api/mensajes/nuevo.fmg")
            << QByteArrayList{"#dueño", "If-None-Match: *"} << put << 403;
        // "!operador" is the operador's CSRF value, which does not match the dueño's cookie.
        QTest::newRow("galleta con el CSRF de otro")
            << QByteArray("PUT") << QByteArray("/api/mensajes/nuevo.fmg")
            << QByteArrayList{"#dueño", "!operador", "If-None-Match: *"} << put << 403;
        // The matching CSRF header with "If-None-Match: *" creates the message, answering 201.
        QTest::newRow("galleta con CSRF")
            << QByteArray("PUT") << QByteArray("/api/mensajes/nuevo.fmg")
            << QByteArrayList{"#dueño", "!dueño", "If-None-Match: *"} << put << 201;
        // Reads by cookie need no CSRF header.
        QTest::newRow("galleta, una lectura sin CSRF")
            << QByteArray("GET") << QByteArray("/api/mensajes") << QByteArrayList{"#operador"}
            << QByteArray() << 200;
        // The role check comes before the version check: the bogus "x" version is never reached,
        // and the answer is 403.
        QTest::newRow("operador edita")
            << QByteArray("PUT") << QByteArray("/api/mensajes/ejemplo.fmg")
            << QByteArrayList{"@operador", "If-Match: \"x\""} << put << 403;
        // An operador may read through HEAD.
        QTest::newRow("operador mira con HEAD")
            << QByteArray("HEAD") << QByteArray("/api/mensajes/ejemplo.fmg")
            << QByteArrayList{"@operador"} << QByteArray() << 200;
        QTest::newRow("operador borra")
            << QByteArray("DELETE") << QByteArray("/api/mensajes/ejemplo.fmg")
            << QByteArrayList{"@operador"} << QByteArray() << 403;
        QTest::newRow("operador y los dispositivos")
            << QByteArray("GET") << QByteArray("/api/dispositivos") << QByteArrayList{"@operador"}
            << QByteArray() << 403;
        QTest::newRow("operador graba un texto")
            << QByteArray("POST") << QByteArray("/api/grabaciones") << QByteArrayList{"@operador"}
            << QByteArray(R"({"texto": "hola", "fuente": "estandar.ffg", "puertos": [3]})") << 403;
        // Counting is allowed to an operador even though editing is not.
        QTest::newRow("operador cuenta") << QByteArray("POST") << QByteArray("/api/contar")
                                         << QByteArrayList{"@operador"} << put << 200;
        // A name of "..", or one holding a backslash (%5C in the path), is refused with 400 before
        // any file lookup.
        QTest::newRow("nombre con ..") << QByteArray("GET") << QByteArray("/api/mensajes/..")
                                       << QByteArrayList{"@dueño"} << QByteArray() << 400;
        QTest::newRow("nombre con barra invertida")
            << QByteArray("GET") << QByteArray("/api/mensajes/a%5Cb.fmg")
            << QByteArrayList{"@dueño"} << QByteArray() << 400;
        QTest::newRow("nombre que no está") << QByteArray("GET") << QByteArray("/api/mensajes/nada")
                                            << QByteArrayList{"@dueño"} << QByteArray() << 404;
        // "nulo.fmg" is the symlink to /dev/null that `seguridad` creates. A name that resolves to
        // a device is refused with 400, not read.
        QTest::newRow("un dispositivo") << QByteArray("GET") << QByteArray("/api/mensajes/nulo.fmg")
                                        << QByteArrayList{"@dueño"} << QByteArray() << 400;
        // Recording refuses the same device-backed name.
        QTest::newRow("grabar un dispositivo")
            << QByteArray("POST") << QByteArray("/api/grabaciones") << QByteArrayList{"@operador"}
            << QByteArray(R"({"mensaje": "nulo", "puertos": [3]})") << 400;
        // One byte over 1 MB is refused with 413.
        QTest::newRow("mensaje de más de 1 MB")
            << QByteArray("PUT") << QByteArray("/api/mensajes/ejemplo.fmg")
            << QByteArrayList{"@dueño", "If-Match: \"x\""} << QByteArray(1024 * 1024 + 1, ' ')
            << 413;
        // Pairing needs no token, and a 17 KiB body already exceeds its own smaller limit.
        QTest::newRow("emparejar con un cuerpo grande")
            << QByteArray("POST") << QByteArray("/api/emparejar") << QByteArrayList{}
            << QByteArray(17 * 1024, ' ') << 413;
        QTest::newRow("método equivocado") << QByteArray("DELETE") << QByteArray("/api/fuentes")
                                           << QByteArrayList{"@dueño"} << QByteArray() << 405;
        QTest::newRow("ruta desconocida") << QByteArray("GET") << QByteArray("/api/nada")
                                          << QByteArrayList{"@dueño"} << QByteArray() << 404;
        // These rows check the body itself: a truncated JSON, a number where text is expected, and
        // an unknown top-level field are each refused with 400.
        QTest::newRow("JSON roto")
            << QByteArray("POST") << QByteArray("/api/contar") << QByteArrayList{"@dueño"}
            << QByteArray("{\"parrafos\": [") << 400;
        QTest::newRow("tipo equivocado")
            << QByteArray("POST") << QByteArray("/api/contar") << QByteArrayList{"@dueño"}
            << QByteArray(R"({"parrafos": [{"texto": 5, "fuente": "estandar.ffg"}]})") << 400;
        QTest::newRow("campo desconocido")
            << QByteArray("POST") << QByteArray("/api/contar") << QByteArrayList{"@dueño"}
            << QByteArray(R"({"parrafos": [], "color": 1})") << 400;
        // Well-formed text that the message file cannot hold is refused with 422, not 400.
        QTest::newRow("texto que el archivo no guarda")
            << QByteArray("PUT") << QByteArray("/api/mensajes/nuevo.fmg")
            << QByteArrayList{"@dueño", "If-None-Match: *"}
            << QByteArray(R"({"parrafos": [{"texto": "日", "fuente": "estandar.ffg"}]})") << 422;
        // "\x99" alone is not valid UTF-8, so the body is refused with 400.
        QTest::newRow("UTF-8 roto")
            << QByteArray("POST") << QByteArray("/api/contar") << QByteArrayList{"@dueño"}
            << QByteArray("{\"parrafos\": [{\"texto\": \"\x99\", "
                          "\"fuente\": \"estandar.ffg\"}]}")
            << 400;
        // A port number of 300 is out of range, and turnero style 4 is refused, both with 400.
        QTest::newRow("puerto fuera de rango")
            << QByteArray("POST") << QByteArray("/api/grabaciones") << QByteArrayList{"@dueño"}
            << QByteArray(R"({"turnero": 1, "puertos": [300]})") << 400;
        QTest::newRow("turnero de estilo 4")
            << QByteArray("POST") << QByteArray("/api/grabaciones") << QByteArrayList{"@dueño"}
            << QByteArray(R"({"turnero": 4, "puertos": [3]})") << 400;
        const QByteArray programacion = R"({"carteles": []})";
        QTest::newRow("operador lee la programación")
            << QByteArray("GET") << QByteArray("/api/programacion") << QByteArrayList{"@operador"}
            << QByteArray() << 200;
        QTest::newRow("operador cambia la programación")
            << QByteArray("PUT") << QByteArray("/api/programacion")
            << QByteArrayList{"@operador", "If-Match: *"} << programacion << 403;
        // Changing the schedule without If-Match is answered with 428.
        QTest::newRow("programación sin If-Match")
            << QByteArray("PUT") << QByteArray("/api/programacion") << QByteArrayList{"@dueño"}
            << programacion << 428;
        // A client may not send "origen", even with "If-Match: *".
        QTest::newRow("programación con origen")
            << QByteArray("PUT") << QByteArray("/api/programacion")
            << QByteArrayList{"@dueño", "If-Match: *"}
            << QByteArray(R"({"carteles": [], "origen": {"tienda": "centro"}})") << 400;
        // One byte over 64 KiB is refused with 413.
        QTest::newRow("programación de más de 64 KiB")
            << QByteArray("PUT") << QByteArray("/api/programacion")
            << QByteArrayList{"@dueño", "If-Match: *"} << QByteArray(64 * 1024 + 1, ' ') << 413;
        // Limits 0 and 501 are both refused, so any accepted limit lies within 1 to 500.
        QTest::newRow("historial con límite 0")
            << QByteArray("GET") << QByteArray("/api/historial?limite=0")
            << QByteArrayList{"@operador"} << QByteArray() << 400;
        QTest::newRow("historial con límite 501")
            << QByteArray("GET") << QByteArray("/api/historial?limite=501")
            << QByteArrayList{"@operador"} << QByteArray() << 400;
        // `dueno` is not used by any row.
        Q_UNUSED(dueno);
    }
    void seguridad()
    {
        QFETCH(QByteArray, metodo);
        QFETCH(QByteArray, ruta);
        QFETCH(QByteArrayList, cabeceras);
        QFETCH(QByteArray, cuerpo);
        QFETCH(int, estado);
        // Runs for every row, since `cleanup` wipes the folder between rows. `QFile::link` fails
        // if the link already exists.
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), mensaje(QStringLiteral("nulo.fmg"))));
        // "@rol": the role's bearer token; "#rol": its cookie; "!rol": its CSRF header.
        QList<QByteArray> dadas;
        for (const QByteArray &c : std::as_const(cabeceras)) {
            // Any marker other than "operador", including "dueño", maps to the owner's token.
            // Plain headers ignore the token.
            const QByteArray token = c.mid(1) == "operador" ? m_operador : m_dueno;
            if (c.startsWith('@'))
                dadas << portador(token);
            else if (c.startsWith('#'))
                dadas << galleta(token);
            else if (c.startsWith('!'))
                dadas << csrf(token);
            else
                dadas << c;
        }
        const Contestacion c = pedir(puerto(), metodo, ruta, dadas, cuerpo);
        // On failure, the message shows the headers and body that came back.
        QVERIFY2(c.estado == estado, c.cabeceras + "\n" + c.cuerpo);
        // Every refusal says why, in Spanish, as JSON (413 comes before any handler).
        if (estado >= 400 && estado != 413)
            QVERIFY2(!c.json().value(QStringLiteral("error")).toString().isEmpty(), c.cuerpo);
    }

    // The schedule: its view and version; a change made meanwhile is refused with the view of
    // now; a schedule that does not hold together, with every reason; one the fleet publishes
    // cannot be changed here.
    void programacion()
    {
        // An operador may read the schedule.
        const Contestacion leida =
            pedir(puerto(), "GET", "/api/programacion", {portador(m_operador)});
        QCOMPARE(leida.estado, 200);
        // The version comes as a quoted ETag with content between the quotes.
        const QByteArray etiqueta = leida.cabecera("etag");
        QVERIFY(etiqueta.startsWith('"') && etiqueta.size() > 2);
        QVERIFY(leida.json().value("programacion").isObject());
        // The default `true` makes a missing "soloLectura" fail the check instead of passing.
        QCOMPARE(leida.json().value("soloLectura").toBool(true), false);
        QVERIFY(!leida.json().value("zona").toString().isEmpty());
        QVERIFY(leida.json().value("carteles").isArray());

        // Both windows include day 1, and 10:00–11:00 lies in both, so they overlap.
        const QByteArray solapadas = R"({"zona": "Europe/Madrid", "carteles": [{"puerto": 3,
            "predeterminado": "", "ventanas": [
            {"dias": [1], "inicio": "07:00", "fin": "11:00", "mensaje": "ejemplo.fmg"},
            {"dias": [1, 2], "inicio": "10:00", "fin": "12:00", "mensaje": "ejemplo.fmg"}]}]})";
        const Contestacion mala = pedir(puerto(), "PUT", "/api/programacion",
                                        {portador(m_dueno), "If-Match: " + etiqueta}, solapadas);
        QCOMPARE(mala.estado, 400);
        const QJsonArray errores = mala.json().value("errores").toArray();
        QVERIFY2(!errores.isEmpty(), mala.cuerpo);
        // "error" carries the first of the "errores" reasons.
        QCOMPARE(mala.json().value("error").toString(), errores[0].toString());
        // A refused schedule is not written to disk.
        QVERIFY(!QFile::exists(QDir(carpeta()).filePath("servidor/programacion.json")));

        const QByteArray buena = R"({"zona": "Europe/Madrid", "carteles": [{"puerto": 3,
            "predeterminado": "", "ventanas": [
            {"dias": [1, 2, 3, 4, 5, 6, 7], "inicio": "07:00", "fin": "07:00",
             "mensaje": "ejemplo.fmg"}]}]})";
        const Contestacion misma = pedir(puerto(), "PUT", "/api/programacion",
                                         {portador(m_dueno), "If-Match: " + etiqueta}, buena);
        // The same time for start and end is refused with 400.
        QCOMPARE(misma.estado, 400); // a window that ends when it starts
        // Changing the end to 06:59 makes the window run from 07:00 round to 06:59 the next day,
        // which is accepted. At almost any current time that window is active, which the "ahora"
        // check below relies on.
        const QByteArray correcta =
            QByteArray(buena).replace(R"("fin": "07:00")", R"("fin": "06:59")");
        const Contestacion guardada = pedir(puerto(), "PUT", "/api/programacion",
                                            {portador(m_dueno), "If-Match: " + etiqueta}, correcta);
        QVERIFY2(guardada.estado == 200, guardada.cuerpo);
        const QByteArray nueva = guardada.cabecera("etag");
        // A saved schedule gets a new version.
        QVERIFY(nueva != etiqueta && !nueva.isEmpty());
        const QJsonObject cartel = guardada.json().value("carteles").toArray()[0].toObject();
        QCOMPARE(cartel.value("puerto").toInt(), 3);
        QCOMPARE(cartel.value("programado").toBool(), true);
        QCOMPARE(cartel.value("ahora").toObject().value("mensaje").toString(),
                 QStringLiteral("ejemplo.fmg"));
        QVERIFY(QFile::exists(QDir(carpeta()).filePath("servidor/programacion.json")));

        // A second device still holding the first version.
        const Contestacion tarde = pedir(puerto(), "PUT", "/api/programacion",
                                         {portador(m_dueno), "If-Match: " + etiqueta}, correcta);
        // The old version is refused with 412, and the reply carries the current version and,
        // under "actual", the schedule as saved.
        QCOMPARE(tarde.estado, 412);
        QCOMPARE(tarde.cabecera("etag"), nueva);
        QCOMPARE(tarde.json()
                     .value("actual")
                     .toObject()
                     .value("programacion")
                     .toObject()
                     .value("carteles")
                     .toArray()
                     .size(),
                 1);

        // A schedule with an origin, set on the scheduler directly, stands for one the fleet
        // published.
        servidor::Programacion deFlota;
        deFlota.origen = servidor::Origen{QStringLiteral("centro"), m_ahora};
        QStringList motivos;
        QVERIFY(m_planificador->setProgramacionFlota(deFlota, &motivos));
        // Even "If-Match: *" is refused with 409 while the fleet owns the schedule. The reason
        // names the store.
        const Contestacion flota = pedir(puerto(), "PUT", "/api/programacion",
                                         {portador(m_dueno), "If-Match: *"}, R"({"carteles": []})");
        QCOMPARE(flota.estado, 409);
        QVERIFY2(flota.json().value("error").toString().startsWith(
                     QStringLiteral("La programación la publica la flota (tienda centro, ")),
                 flota.cuerpo);
        // The read view then reports the schedule as read-only and names its origin.
        const QJsonObject vista =
            pedir(puerto(), "GET", "/api/programacion", {portador(m_operador)}).json();
        QCOMPARE(vista.value("soloLectura").toBool(), true);
        QCOMPARE(vista.value("origen").toObject().value("tienda").toString(),
                 QStringLiteral("centro"));
    }

    // The history, the newest first, as many as asked.
    void historial()
    {
        // Three entries a minute apart on ports 3, 4 and 5, each with a second time two seconds
        // earlier.
        for (int i = 0; i < 3; ++i) {
            const QDateTime t = QDateTime(QDate(2026, 12, 14), QTime(8, i), Qt::UTC);
            QVERIFY(m_planificador->historial().anotar({t,
                                                        t.addSecs(-2),
                                                        3 + i,
                                                        QStringLiteral("ejemplo.fmg"),
                                                        QStringLiteral("sin-errores"),
                                                        {},
                                                        QStringLiteral("Caja")}));
        }
        // With limit 2, the newest two come first: ports 5, then 4.
        const Contestacion c =
            pedir(puerto(), "GET", "/api/historial?limite=2", {portador(m_operador)});
        QCOMPARE(c.estado, 200);
        const QJsonArray entradas = c.json().value("entradas").toArray();
        QCOMPARE(entradas.size(), 2);
        QCOMPARE(entradas[0].toObject().value("puerto").toInt(), 5);
        QCOMPARE(entradas[1].toObject().value("puerto").toInt(), 4);
        QCOMPARE(entradas[0].toObject().value("quien").toString(), QStringLiteral("Caja"));
        // Without a limit, all three entries are returned.
        QCOMPARE(pedir(puerto(), "GET", "/api/historial", {portador(m_operador)})
                     .json()
                     .value("entradas")
                     .toArray()
                     .size(),
                 3);
    }

    // A pairing code works once, within its life; the device it makes is let in.
    void emparejamiento()
    {
        // The code comes from the devices object, as a person pairing would receive it.
        const auto codigo = m_dispositivos->nuevoCodigo();
        QVERIFY(!codigo.codigo.isEmpty());
        const QByteArray cuerpo =
            json({{"codigo", codigo.codigo}, {"nombre", QStringLiteral("Teléfono de Ana")}});
        // Pairing needs no authentication.
        const Contestacion bien = pedir(puerto(), "POST", "/api/emparejar", {}, cuerpo);
        QCOMPARE(bien.estado, 200);
        // Devices already exist here, so the new one becomes operador. In `orden`, with no devices
        // file, the first pairing becomes dueño.
        QCOMPARE(bien.json().value("rol").toString(), QStringLiteral("operador"));
        // The cookie it sets lets the page in, and is out of the page script's reach.
        QByteArray sesion;
        for (const QByteArray &l : bien.cabeceras.split('\n')) {
            if (l.startsWith("Set-Cookie: cartel_sesion=")) {
                QVERIFY(l.contains("HttpOnly") && l.contains("SameSite=Strict"));
                // 26 is the length of "Set-Cookie: cartel_sesion=". The value runs up to the first
                // ';'.
                sesion = l.mid(26, l.indexOf(';') - 26);
            }
        }
        QVERIFY(!sesion.isEmpty());
        // The session cookie alone is enough for a read.
        QCOMPARE(pedir(puerto(), "GET", "/api/sesion", {"Cookie: cartel_sesion=" + sesion})
                     .json()
                     .value("nombre")
                     .toString(),
                 QStringLiteral("Teléfono de Ana"));
        // Used once.
        const QByteArray otra =
            json({{"codigo", codigo.codigo}, {"nombre", QStringLiteral("Otro")}});
        // A code already used is refused with 403.
        QCOMPARE(pedir(puerto(), "POST", "/api/emparejar", {}, otra).estado, 403);
        // Expired.
        const auto vieja = m_dispositivos->nuevoCodigo();
        // 61 s is one past the 60 s code life set in `init`.
        m_ahora = m_ahora.addSecs(61);
        const QByteArray tarde =
            json({{"codigo", vieja.codigo}, {"nombre", QStringLiteral("Tarde")}});
        const Contestacion c = pedir(puerto(), "POST", "/api/emparejar", {}, tarde);
        QCOMPARE(c.estado, 403);
        QVERIFY(!c.json().value("error").toString().isEmpty());
    }

    // A message changed meanwhile, by another device or on disk, is never overwritten: the
    // answer is 412 with the message as it is now.
    void conflicto()
    {
        // The name without its extension is accepted for reading.
        const Contestacion leido =
            pedir(puerto(), "GET", "/api/mensajes/ejemplo", {portador(m_dueno)});
        QCOMPARE(leido.estado, 200);
        const QByteArray etiqueta = leido.cabecera("etag");
        QVERIFY(!etiqueta.isEmpty());
        QJsonObject m = leido.json();
        // These fields are added by the read answer. They are removed so that the body sent back
        // holds only the message content.
        for (const char *k : {"nombre", "etag", "avisos"})
            m.remove(QLatin1String(k));
        QJsonArray parrafos = m.value("parrafos").toArray();
        // Assumes the sample message has at least two paragraphs.
        QJsonObject p = parrafos[1].toObject();
        p["texto"] = QStringLiteral("Abierto todos los días<2>");
        parrafos[1] = p;
        m["parrafos"] = parrafos;

        // The PUT with the version just read succeeds and returns a new version.
        const Contestacion primero = pedir(puerto(), "PUT", "/api/mensajes/ejemplo.fmg",
                                           {portador(m_dueno), "If-Match: " + etiqueta}, json(m));
        QCOMPARE(primero.estado, 200);
        const QByteArray nueva = primero.cabecera("etag");
        QVERIFY(nueva != etiqueta);
        // A second device still holding the first version.
        p["texto"] = QStringLiteral("Cerrado");
        parrafos[1] = p;
        m["parrafos"] = parrafos;
        // Still the first version, so it is refused with 412. "actual" shows the first writer's
        // text, so nothing was overwritten.
        const Contestacion segundo = pedir(puerto(), "PUT", "/api/mensajes/ejemplo.fmg",
                                           {portador(m_dueno), "If-Match: " + etiqueta}, json(m));
        QCOMPARE(segundo.estado, 412);
        QCOMPARE(segundo.json()
                     .value("actual")
                     .toObject()
                     .value("parrafos")
                     .toArray()[1]
                     .toObject()
                     .value("texto")
                     .toString(),
                 QStringLiteral("Abierto todos los días<2>"));
        // The composer saves it on disk: the version the page holds is old again.
        QFile f(mensaje(QStringLiteral("ejemplo.fmg")));
        // Appending bytes changes the file outside the server, so `nueva` no longer matches the
        // message on disk.
        QVERIFY(f.open(QIODevice::Append));
        f.write("\r\n");
        f.close();
        QCOMPARE(pedir(puerto(), "PUT", "/api/mensajes/ejemplo.fmg",
                       {portador(m_dueno), "If-Match: " + nueva}, json(m))
                     .estado,
                 412);
        // Creating one that exists, and replacing without saying which version.
        QCOMPARE(pedir(puerto(), "PUT", "/api/mensajes/ejemplo.fmg",
                       {portador(m_dueno), "If-None-Match: *"}, json(m))
                     .estado,
                 412);
        QCOMPARE(pedir(puerto(), "PUT", "/api/mensajes/ejemplo.fmg", {portador(m_dueno)}, json(m))
                     .estado,
                 428);
        // A paragraph the composer refuses leaves the file alone.
        const QByteArray antes = [&] {
            QFile g(mensaje(QStringLiteral("ejemplo.fmg")));
            return g.open(QIODevice::ReadOnly) ? g.readAll() : QByteArray();
        }();
        // An empty paragraph is refused with 422 and warnings. "otro.fmg" is never created, and
        // "ejemplo.fmg" keeps its bytes.
        const Contestacion vacio = pedir(
            puerto(), "PUT", "/api/mensajes/otro.fmg", {portador(m_dueno), "If-None-Match: *"},
            R"({"parrafos": [{"texto": "", "fuente": "estandar.ffg"}]})");
        QCOMPARE(vacio.estado, 422);
        QVERIFY(!vacio.json().value("avisos").toArray().isEmpty());
        QVERIFY(!QFile::exists(mensaje(QStringLiteral("otro.fmg"))));
        QFile g(mensaje(QStringLiteral("ejemplo.fmg")));
        QVERIFY(g.open(QIODevice::ReadOnly));
        QCOMPARE(g.readAll(), antes);
    }

    // Counting says what the composer says: the paragraph in the editor's line, a character
    // the font lacks, a paragraph it would refuse.
    void contar()
    {
        // The first paragraph holds "€" and the second is empty. The empty one must be reported as
        // not storable.
        const QByteArray cuerpo = R"({"editor": 1, "parrafos": [
            {"texto": "Hola€", "fuente": "estandar.ffg"},
            {"texto": "", "fuente": "estandar.ffg"}]})";
        const Contestacion c =
            pedir(puerto(), "POST", "/api/contar", {portador(m_operador)}, cuerpo);
        QCOMPARE(c.estado, 200);
        const QJsonObject o = c.json();
        QVERIFY2(
            o.value("textoColumnas").toString().startsWith(QStringLiteral("Con este párrafo: ")),
            c.cuerpo);
        QVERIFY(
            o.value("textoCapacidad").toString().startsWith(QStringLiteral("Capacidad ocupada: ")));
        const QJsonArray p = o.value("parrafos").toArray();
        QCOMPARE(p.size(), 2);
        // The first paragraph stays storable despite its "€".
        QCOMPARE(p[0].toObject().value("guardable").toBool(), true);
        QCOMPARE(p[1].toObject().value("guardable").toBool(), false);
        QVERIFY(!p[1].toObject().value("avisos").toArray().isEmpty());
        // Used plus remaining sum to 2046 here.
        QCOMPARE(o.value("total").toInt() + o.value("quedan").toInt(), 2046);
    }

    // The sample message into two signs and a third that stops answering: the two take
    // exactly the bytes of its plan; the events end with each sign's outcome.
    void grabacionEnTresCarteles()
    {
        // Three simulated signs on ports 3, 4 and 5. The third is given "--mudo-desde 6".
        CartelDePrueba uno(CartelDePrueba::SinEsperar, carpeta(), {}, 3);
        CartelDePrueba dos(CartelDePrueba::SinEsperar, carpeta(), {}, 4);
        CartelDePrueba mudo(CartelDePrueba::SinEsperar, carpeta(),
                            {QStringLiteral("--mudo-desde"), QStringLiteral("6")}, 5);
        QVERIFY(uno.esperarListo() && dos.esperarListo() && mudo.esperarListo());
        const Contestacion orden =
            pedir(puerto(), "POST", "/api/grabaciones", {portador(m_operador)},
                  R"({"mensaje": "ejemplo", "puertos": [3, 4, 5]})");
        // 202: the recording runs after the reply, and its id is used to follow it.
        QCOMPARE(orden.estado, 202);
        const QString id = orden.json().value("id").toString();
        QVERIFY(!id.isEmpty());
        // The event stream may stay open, so reading stops once "event: fin" has arrived.
        const Contestacion eventos =
            pedir(puerto(), "GET", "/api/grabaciones/" + id.toUtf8() + "/eventos",
                  {portador(m_operador)}, {}, "event: fin");
        QCOMPARE(eventos.estado, 200);
        QVERIFY(eventos.cuerpo.contains("event: estado"));
        QVERIFY(eventos.cuerpo.contains("event: linea"));
        const qsizetype fin = eventos.cuerpo.indexOf("event: fin\ndata: ");
        QVERIFY(fin >= 0);
        // 17 is the length of "event: fin\ndata: ". The JSON data is the rest of that line.
        const QByteArray datos = eventos.cuerpo.mid(fin + 17).split('\n').first();
        const QJsonArray puertos =
            QJsonDocument::fromJson(datos).object().value("puertos").toArray();
        // One entry per requested port, in the order given: 3, 4, 5.
        QCOMPARE(puertos.size(), 3);
        for (int i : {0, 1}) {
            const QJsonObject p = puertos[i].toObject();
            QCOMPARE(p.value("desenlace").toString(), QStringLiteral("sin-errores"));
            QVERIFY(p.value("grabado").toBool());
            QCOMPARE(p.value("consejo").toString(), QStringLiteral("El cartel quedó grabado."));
        }
        // The sign that stopped answering ends as "detenida", not recorded.
        const QJsonObject p5 = puertos[2].toObject();
        QCOMPARE(p5.value("desenlace").toString(), QStringLiteral("detenida"));
        QVERIFY(!p5.value("grabado").toBool(true));
        QVERIFY(p5.value("consejo").toString().startsWith(
            QStringLiteral("El cartel NO quedó grabado")));

        message::Documento d(carpeta());
        QVERIFY(d.abrir(mensaje(QStringLiteral("ejemplo.fmg"))).hecho);
        // The expected bytes come from the message's total plan, wrapped by the support code's
        // `sesionCompleta`.
        const QList<int> esperados =
            sesionCompleta(enteros(message::planTotal(d.mensaje(), d.FontFolder()).bytes));
        QCOMPARE(uno.recibidos(), esperados);
        QCOMPARE(dos.recibidos(), esperados);
        // The outcome stays for the next look.
        const Contestacion despues =
            pedir(puerto(), "GET", "/api/grabaciones/" + id.toUtf8(), {portador(m_dueno)});
        // The finished order can still be read after the stream has ended.
        QCOMPARE(despues.json().value("terminada").toBool(), true);
    }

    // A sign another program holds is refused with the holder named, as the windows name it.
    void puertoDeOtroPrograma()
    {
        CartelDePrueba cartel(carpeta(), {}, 3);
        QVERIFY(cartel.listo());
        // `canonicalFilePath` resolves "puertos/COM3" to the device the simulated sign actually
        // uses, so the lock falls on that file.
        const QString dispositivo =
            QFileInfo(QDir(carpeta()).filePath(QStringLiteral("puertos/COM3"))).canonicalFilePath();
        QProcess otro;
        // flock holds an exclusive lock on the device for as long as "sleep 30" runs.
        otro.start(QStringLiteral("flock"), {QStringLiteral("-x"), dispositivo,
                                             QStringLiteral("sleep"), QStringLiteral("30")});
        QVERIFY(otro.waitForStarted());
        // Gives flock time to take the lock before the order is placed.
        QTest::qWait(300);
        const Contestacion orden = pedir(puerto(), "POST", "/api/grabaciones", {portador(m_dueno)},
                                         R"({"turnero": 2, "puertos": [3]})");
        // Still 202: a busy port shows up in the order's outcome, not in the HTTP reply.
        QCOMPARE(orden.estado, 202);
        const QString id = orden.json().value("id").toString();
        // Polls the queue directly until the order is done.
        QVERIFY(QTest::qWaitFor([&] { return m_cola->orden(id)->terminada(); }, 20000));
        // The lock holder is stopped before the result is checked.
        otro.kill();
        otro.waitForFinished();
        const QJsonObject p =
            cli::Cola::json(*m_cola->orden(id)).value("puertos").toArray()[0].toObject();
        QCOMPARE(p.value("causa").toString(), QStringLiteral("puerto-ocupado"));
        QVERIFY2(!p.value("procesos").toArray().isEmpty(), QJsonDocument(p).toJson());
        // The advice must name the first listed process holding the port.
        QVERIFY2(
            p.value("consejo").toString().contains(p.value("procesos").toArray()[0].toString()),
            qPrintable(p.value("consejo").toString()));
    }

    // The command: its addresses and a pairing code on its output, the addresses kept for
    // `cartel dispositivos emparejar` while it runs, and a clean end on SIGTERM.
    void orden()
    {
        // The in-process server is dropped, so only the child process serves requests.
        m_http.reset();
        QProcess servir;
        // `CARTEL_CLI` is the path of the program under test, given at build time.
        servir.setProgram(QStringLiteral(CARTEL_CLI));
        servir.setArguments({QStringLiteral("servir"), QStringLiteral("--carpeta"), carpeta(),
                             QStringLiteral("--escuchar"), QStringLiteral("127.0.0.1:0")});
        // The same QProcess runs twice. Each run starts without devices.
        for (int vez = 0; vez < 2; ++vez) {
            // Devices removed: the second run pairs anew, with a code of its own.
            QFile::remove(QDir(carpeta()).filePath(QStringLiteral("servidor/dispositivos.json")));
            servir.start();
            QByteArray salida;
            // Reads standard output until the pairing URL appears, for up to 10 s.
            QVERIFY(QTest::qWaitFor(
                [&] {
                    salida += servir.readAllStandardOutput();
                    return salida.contains("/emparejar?codigo=");
                },
                10000));
            // Capture 1 is the base address, 2 the port, and 3 the code.
            const QRegularExpression url(
                QStringLiteral("(http://127\\.0\\.0\\.1:(\\d+))/emparejar\\?codigo=(\\S+)"));
            const QRegularExpressionMatch m = url.match(QString::fromUtf8(salida));
            QVERIFY2(m.hasMatch(), salida.constData());
            // While the child runs, the address it listens on is readable through the folder and
            // must equal the printed one.
            QCOMPARE(servidor::direccionesEscucha(carpeta()), QStringList{m.captured(1)});
            const QByteArray cuerpo =
                json({{"codigo", m.captured(3)}, {"nombre", QStringLiteral("Teléfono")}});
            const Contestacion c =
                pedir(quint16(m.captured(2).toUInt()), "POST", "/api/emparejar", {}, cuerpo);
            QVERIFY2(c.estado == 200, c.cuerpo);
            // With no devices, the first pairing becomes dueño.
            QCOMPARE(c.json().value("rol").toString(), QStringLiteral("dueño"));
            // `terminate` sends SIGTERM. A normal exit with code 0 and the removal of
            // "escucha.json" show that shutdown ran to the end.
            servir.terminate();
            QVERIFY(servir.waitForFinished(10000));
            QCOMPARE(servir.exitStatus(), QProcess::NormalExit);
            QCOMPARE(servir.exitCode(), 0);
            QVERIFY(
                !QFile::exists(QDir(carpeta()).filePath(QStringLiteral("servidor/escucha.json"))));
        }
    }

    // Over HTTPS the page's cookies are only for HTTPS; in the clear the server is not
    // reached.
    void https()
    {
        if (!QSslSocket::supportsSsl())
            QSKIP("Qt no tiene TLS en este equipo.");
        // Reads a test file and appends a NUL byte. It yields an empty array when the file cannot
        // be opened.
        const auto leer = [](const char *nombre) {
            QFile f(QDir(QStringLiteral(TEST_DATA_DIR)).filePath(QLatin1String(nombre)));
            return f.open(QIODevice::ReadOnly) ? f.readAll() + '\0' : QByteArray();
        };
        // A second server on the same service, with TLS. The plain server from `init` keeps
        // running beside it.
        servidor::ServidorHttp seguro(*m_servicio);
        seguro.setTls({leer("certificado-prueba.pem"), leer("clave-prueba.pem")});
        QCOMPARE(seguro.escuchar(QHostAddress::LocalHost, 0), QString());
        const auto codigo = m_dispositivos->nuevoCodigo();
        const QByteArray cuerpo =
            json({{"codigo", codigo.codigo}, {"nombre", QStringLiteral("Tableta")}});
        QSslSocket s;
        // The test certificate is not verified.
        s.setPeerVerifyMode(QSslSocket::VerifyNone);
        s.connectToHostEncrypted(QStringLiteral("127.0.0.1"), seguro.puerto());
        QVERIFY(QTest::qWaitFor([&] { return s.isEncrypted(); }, 10000));
        // The request is written by hand over TLS, since `pedir` speaks only plain TCP.
        s.write("POST /api/emparejar HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                "Content-Length: " +
                QByteArray::number(cuerpo.size()) + "\r\n\r\n" + cuerpo);
        QByteArray todo;
        QVERIFY(QTest::qWaitFor(
            [&] {
                todo += s.readAll();
                // Stops as soon as the JSON body begins after the headers, without waiting for the
                // close.
                return todo.contains("\r\n\r\n{");
            },
            10000));
        QVERIFY2(todo.startsWith("HTTP/1.1 200"), todo.constData());
        int galletas = 0;
        for (const QByteArray &l : todo.split('\n')) {
            if (l.startsWith("Set-Cookie: ")) {
                QVERIFY2(l.contains("; Secure"), l.constData());
                ++galletas;
            }
        }
        // Pairing sets two cookies, session and CSRF, and every one of them must carry Secure.
        QCOMPARE(galletas, 2);
        // Plain HTTP to the TLS port gets no HTTP answer, so `estado` is 0.
        QCOMPARE(pedir(seguro.puerto(), "GET", "/api/fuentes", {portador(m_dueno)}).estado, 0);
    }

    // Two orders for one sign: the second waits its turn, then records.
    void esperaSuTurno()
    {
        // At the line's speed the first takes about a second: the second is ordered meanwhile.
        CartelDePrueba cartel(carpeta(), {QStringLiteral("--velocidad")}, 3);
        QVERIFY(cartel.listo());
        // A text order, placed second on the same port.
        const QByteArray cuerpo = R"({"texto": "I I", "fuente": "estandar.ffg", "puertos": [3]})";
        const QString a = pedir(puerto(), "POST", "/api/grabaciones", {portador(m_dueno)},
                                R"({"mensaje": "ejemplo", "puertos": [3]})")
                              .json()
                              .value("id")
                              .toString();
        const Contestacion b =
            pedir(puerto(), "POST", "/api/grabaciones", {portador(m_dueno)}, cuerpo);
        QCOMPARE(b.estado, 202);
        const QString idB = b.json().value("id").toString();
        // The second order's only port is "esperando" while the first still holds the sign.
        QCOMPARE(pedir(puerto(), "GET", "/api/grabaciones/" + idB.toUtf8(), {portador(m_dueno)})
                     .json()
                     .value("puertos")
                     .toArray()[0]
                     .toObject()
                     .value("estado")
                     .toString(),
                 QStringLiteral("esperando"));
        for (const QString &id : {a, idB}) {
            QVERIFY(QTest::qWaitFor(
                [&] { return m_cola->orden(id) && m_cola->orden(id)->terminada(); }, 60000));
            const QJsonObject p =
                cli::Cola::json(*m_cola->orden(id)).value("puertos").toArray()[0].toObject();
            QCOMPARE(p.value("desenlace").toString(), QStringLiteral("sin-errores"));
        }
    }
};

// No GUI: the tests run under a core application event loop.
QTEST_GUILESS_MAIN(TestServicio)
#include "test_servicio.moc"
