// cartel servir's request handling on arbitrary bytes: the bytes are one client's side of a
// connection, written to a socket pair whose other end the web server takes over, and then
// closed for writing. The server runs in this process's event loop on a working folder of its
// own (the sample fonts and message, an empty `puertos` folder so that a recording names no
// device of this machine and fails at once), with one dueño and one operador. Whatever the
// bytes, the server ends the connection; what it sent is nothing or whole answers, each
// "HTTP/1.1 " and a status below 500 (or 501, 505: see comprobarRespuestas); every message
// file on disk reads whole, the devices' files load again, and a schedule stored reads back.
//
// The input may name the fixture's secrets by markers, replaced before it is sent:
//   @DUENO@ @OPERADOR@             the devices' tokens
//   @CSRF_DUENO@ @CSRF_OPERADOR@   the value each token's page sends as X-Cartel-Csrf
//   @CODIGO@                       the pending pairing code
// After each input the folder's messages and devices are put back as they were, the schedule
// emptied and the history removed, so that every input meets the same server.
#include "fuzz/Comprobar.h"
#include "fuzz/Trabajo.h"

#include "cli/Cola.h"
#include "cli/Planificador.h"
#include "cli/Servicio.h"
#include "message/core/mdlArchivos.h"
#include "servidor/core/Dispositivos.h"
#include "servidor/core/Http.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QHash>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace
{

/// The longest a connection may take, from its first byte to the server's close: far past any
/// answer of the fixture and the server's limit for a request to arrive whole.
constexpr int PlazoMs = 8000;

/// The folder's files that a request may change: each message, and the devices' two files.
QHash<QString, QByteArray> cambiables(const QString &carpeta)
{
    QHash<QString, QByteArray> archivos;
    const QDir mensajes(QDir(carpeta).filePath(QStringLiteral("mensajes")));
    for (const QString &n :
         mensajes.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        archivos.insert(QStringLiteral("mensajes/") + n, fuzz::leer(mensajes.filePath(n)));
    const QDir servidor(QDir(carpeta).filePath(QStringLiteral("servidor")));
    for (const char *n : {"dispositivos.json", "emparejamiento.json"}) {
        const QString ruta = servidor.filePath(QLatin1String(n));
        if (QFile::exists(ruta))
            archivos.insert(QStringLiteral("servidor/") + QLatin1String(n), fuzz::leer(ruta));
    }
    return archivos;
}

struct Servidor {
    QString carpeta;
    // A clock that stands still: a pairing code never expires, a device's last use is
    // written once, at the start.
    QDateTime ahora = QDateTime(QDate(2026, 12, 13), QTime(20, 30), Qt::UTC);
    std::unique_ptr<servidor::Dispositivos> dispositivos;
    std::unique_ptr<cli::Cola> cola;
    std::unique_ptr<cli::Planificador> planificador;
    std::unique_ptr<cli::Servicio> servicio;
    std::unique_ptr<servidor::ServidorHttp> http;
    QList<QPair<QByteArray, QByteArray>> marcas;
    QHash<QString, QByteArray> inicial; ///< cambiables() as the fixture made them

    Servidor()
    {
        carpeta = fuzz::carpetaDeTrabajo(QStringLiteral(DATOS_HECHOS));

        dispositivos = std::make_unique<servidor::Dispositivos>(carpeta);
        dispositivos->setReloj([this] { return ahora; });
        servidor::Tiempos t;
        t.esperaInicial = 0ms;
        t.esperaMaxima = 0ms;
        dispositivos->setTiempos(t);
        COMPROBAR(dispositivos->cargar().isEmpty());
        const auto dueno = dispositivos->agregar(QStringLiteral("Caja"), servidor::Rol::Dueno);
        const auto operador =
            dispositivos->agregar(QStringLiteral("Mostrador"), servidor::Rol::Operador);
        COMPROBAR(dueno.hecho() && operador.hecho());
        dispositivos->usado(dueno.dispositivo->id);
        dispositivos->usado(operador.dispositivo->id);
        const auto codigo = dispositivos->nuevoCodigo();
        COMPROBAR(!codigo.codigo.isEmpty());
        marcas = {{"@DUENO@", dueno.token},
                  {"@OPERADOR@", operador.token},
                  {"@CSRF_DUENO@", servidor::Dispositivos::csrfDe(dueno.token)},
                  {"@CSRF_OPERADOR@", servidor::Dispositivos::csrfDe(operador.token)},
                  {"@CODIGO@", codigo.codigo.toUtf8()}};

        cola = std::make_unique<cli::Cola>(carpeta);
        cola->setDuraciones(fuzz::duracionesBreves());
        planificador = std::make_unique<cli::Planificador>(carpeta, *cola);
        planificador->setReloj([this] { return ahora; });
        servicio = std::make_unique<cli::Servicio>(
            carpeta, *dispositivos, *cola, *planificador,
            QSet<QString>{QStringLiteral("127.0.0.1"), QStringLiteral("localhost")});
        servicio->setIntervaloEventos(1);
        http = std::make_unique<servidor::ServidorHttp>(*servicio);
        // A request cut short by the input's end waits for this limit before the server closes
        // it: short, so that such inputs cost little, and still long enough for a message's
        // whole body to come through the socket pair.
        servidor::Limites l;
        l.inactividad = 250ms;
        l.latido = 250ms;
        http->setLimites(l);
        COMPROBAR(http->iniciarSinEscucha().isEmpty());
        inicial = cambiables(carpeta);
    }

    ~Servidor()
    {
        http.reset();
        servicio.reset();
        planificador.reset();
        cola.reset();
        dispositivos.reset();
    }

    /// Every message file reads whole and the devices load; then the folder is put back as
    /// the fixture made it.
    void comprobarYReponer()
    {
        // A schedule stored reads back whole; the next input meets none, and no history.
        const QDir servidorDir(QDir(carpeta).filePath(QStringLiteral("servidor")));
        const QString programacion = servidorDir.filePath(QStringLiteral("programacion.json"));
        if (QFile::exists(programacion)) {
            QStringList errores;
            COMPROBAR(servidor::Programacion::leer(fuzz::leer(programacion), &errores).has_value());
            COMPROBAR(planificador->cambiar(servidor::Programacion{}, &errores));
            COMPROBAR(QFile::remove(programacion));
        }
        QFile::remove(servidorDir.filePath(QStringLiteral("historial.jsonl")));
        const QHash<QString, QByteArray> ahoraHay = cambiables(carpeta);
        if (ahoraHay == inicial)
            return;
        for (auto it = ahoraHay.begin(); it != ahoraHay.end(); ++it) {
            if (!it.key().startsWith(QLatin1String("mensajes/")))
                continue;
            // Only whole message files: no scratch file left behind, none cut short.
            const QString nombre = it.key().mid(9);
            COMPROBAR(!nombre.startsWith(QLatin1Char('.')));
            COMPROBAR(nombre.endsWith(QLatin1String(".fmg"), Qt::CaseInsensitive));
            COMPROBAR(message::mdlArchivos::leerMensaje(it.value()).estado ==
                      message::mdlArchivos::Lectura::Leido);
        }
        servidor::Dispositivos otra(carpeta);
        COMPROBAR(otra.cargar().isEmpty());

        const QDir dir(carpeta);
        for (auto it = ahoraHay.begin(); it != ahoraHay.end(); ++it) {
            if (!inicial.contains(it.key()))
                COMPROBAR(QFile::remove(dir.filePath(it.key())));
        }
        for (auto it = inicial.begin(); it != inicial.end(); ++it) {
            if (ahoraHay.value(it.key()) == it.value() && ahoraHay.contains(it.key()))
                continue;
            QFile f(dir.filePath(it.key()));
            COMPROBAR(f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                      f.write(it.value()) == it.value().size());
        }
        COMPROBAR(dispositivos->cargar().isEmpty());
    }
};

Servidor &servidorDePrueba()
{
    static int argc = 1;
    static char nombre[] = "fuzz_peticion";
    static char *argv[] = {nombre, nullptr};
    static QCoreApplication app(argc, argv);
    static Servidor servidor;
    return servidor;
}

/// Sends `entrada` from one end of a socket pair whose other end the server serves, closes
/// that end for writing, and gives all the server sent until it closed the connection.
QByteArray conversar(Servidor &s, const QByteArray &entrada)
{
    int par[2];
    COMPROBAR(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, par) == 0);
    const int cliente = par[0];
    COMPROBAR(s.http->atenderSocket(par[1]));

    QByteArray recibido;
    qsizetype enviados = 0;
    bool cerrado = false;
    bool vencido = false;
    QEventLoop bucle;
    QSocketNotifier escritura(cliente, QSocketNotifier::Write);
    QSocketNotifier lectura(cliente, QSocketNotifier::Read);
    const auto escribir = [&] {
        while (enviados < entrada.size()) {
            const ssize_t n = ::send(cliente, entrada.constData() + enviados,
                                     size_t(entrada.size() - enviados), MSG_NOSIGNAL);
            if (n > 0) {
                enviados += n;
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                return;
            // The server closed its end before reading all (a refusal before the body).
            break;
        }
        enviados = entrada.size();
        escritura.setEnabled(false);
        ::shutdown(cliente, SHUT_WR);
    };
    QObject::connect(&escritura, &QSocketNotifier::activated, escribir);
    QObject::connect(&lectura, &QSocketNotifier::activated, [&] {
        char bloque[65536];
        for (;;) {
            const ssize_t n = ::recv(cliente, bloque, sizeof bloque, 0);
            if (n > 0) {
                recibido.append(bloque, n);
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                return;
            // The end of the connection (or its reset, with unread bytes on the server's side).
            cerrado = true;
            lectura.setEnabled(false);
            bucle.quit();
            return;
        }
    });
    QTimer plazo;
    plazo.setSingleShot(true);
    QObject::connect(&plazo, &QTimer::timeout, [&] {
        vencido = true;
        bucle.quit();
    });
    plazo.start(PlazoMs);
    escribir();
    bucle.exec();
    ::close(cliente);
    if (vencido)
        std::fprintf(stderr, "la conexión sigue abierta tras %d ms; recibido: %.300s\n", PlazoMs,
                     recibido.constData());
    COMPROBAR(cerrado && !vencido);
    return recibido;
}

qsizetype numeroDeCabecera(const QByteArray &cabeceras, QByteArrayView nombre, bool *hay)
{
    *hay = false;
    for (const QByteArray &linea : cabeceras.split('\n')) {
        const qsizetype dos = linea.indexOf(':');
        if (dos > 0 &&
            QByteArrayView(linea).first(dos).trimmed().compare(nombre, Qt::CaseInsensitive) == 0) {
            *hay = true;
            bool ok = false;
            const qsizetype n = linea.mid(dos + 1).trimmed().toLongLong(&ok);
            return ok ? n : -1;
        }
    }
    return 0;
}

bool tieneValor(const QByteArray &cabeceras, QByteArrayView nombre, QByteArrayView valor)
{
    for (const QByteArray &linea : cabeceras.split('\n')) {
        const qsizetype dos = linea.indexOf(':');
        if (dos > 0 &&
            QByteArrayView(linea).first(dos).trimmed().compare(nombre, Qt::CaseInsensitive) == 0 &&
            linea.mid(dos + 1).trimmed().toLower().contains(valor))
            return true;
    }
    return false;
}

/// Where the chunked body starting at `desde` ends, or -1 when it is not whole.
qsizetype finDeTrozos(const QByteArray &r, qsizetype desde)
{
    for (;;) {
        const qsizetype fin = r.indexOf("\r\n", desde);
        if (fin < 0)
            return -1;
        bool ok = false;
        const qsizetype largo = r.mid(desde, fin - desde).split(';').first().toLongLong(&ok, 16);
        if (!ok || largo < 0)
            return -1;
        if (largo == 0) {
            // No trailers: the empty line.
            return r.mid(fin + 2, 2) == "\r\n" ? fin + 4 : -1;
        }
        desde = fin + 2 + largo;
        if (r.mid(desde, 2) != "\r\n")
            return -1;
        desde += 2;
    }
}

/// The server's answers, one after another: each a status line "HTTP/1.1 NNN ", headers and
/// the body its headers frame. A status of 500 or more is a fault (nothing a request can do in
/// this folder is documented to give one), save the two that blame the request itself: 501, a
/// feature of HTTP the server lacks, and 505, an HTTP version it does not speak.
void comprobarRespuestas(const QByteArray &r)
{
    qsizetype desde = 0;
    while (desde < r.size()) {
        if (r.mid(desde, 9) != "HTTP/1.1 " || r.size() < desde + 13) {
            std::fprintf(stderr, "respuesta que no es HTTP/1.1 en el byte %lld: %.200s\n",
                         static_cast<long long>(desde), r.constData() + desde);
            fuzz::fallo("respuesta HTTP/1.1", __FILE__, __LINE__);
        }
        bool ok = false;
        const int estado = r.mid(desde + 9, 3).toInt(&ok);
        COMPROBAR(ok && estado >= 100 && estado <= 599 && r[desde + 12] == ' ');
        if (estado >= 500 && estado != 501 && estado != 505) {
            std::fprintf(stderr, "respuesta %d: %.2000s\n", estado, r.constData() + desde);
            fuzz::fallo("un estado menor que 500", __FILE__, __LINE__);
        }
        const qsizetype finCabeceras = r.indexOf("\r\n\r\n", desde);
        COMPROBAR(finCabeceras > 0);
        const QByteArray cabeceras = r.mid(desde, finCabeceras - desde);
        desde = finCabeceras + 4;
        if (estado < 200 || estado == 204 || estado == 304)
            continue;
        bool hayLargo = false;
        const qsizetype largo = numeroDeCabecera(cabeceras, "content-length", &hayLargo);
        if (tieneValor(cabeceras, "transfer-encoding", "chunked")) {
            desde = finDeTrozos(r, desde);
            COMPROBAR(desde > 0);
        } else if (hayLargo) {
            COMPROBAR(largo >= 0);
            // The answer to HEAD has the length of the body it leaves out: what follows is the
            // next answer, or nothing.
            if (largo > 0 && (desde == r.size() || r.mid(desde, 9) == "HTTP/1.1 "))
                continue;
            COMPROBAR(desde + largo <= r.size());
            desde += largo;
        } else {
            // Framed by the connection's end.
            return;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Servidor &s = servidorDePrueba();
    QByteArray entrada = fuzz::bytes(data, size);
    for (const auto &[marca, valor] : std::as_const(s.marcas))
        entrada.replace(marca, valor);
    const QByteArray respuesta = conversar(s, entrada);
    comprobarRespuestas(respuesta);
    s.comprobarYReponer();
    // What the connection left for the event loop (its cleanup, a recording's next steps).
    QCoreApplication::processEvents();
    return 0;
}
