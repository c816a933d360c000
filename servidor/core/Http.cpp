/*
 * Runs libmicrohttpd inside this thread's Qt event loop. The daemon uses epoll, its epoll
 * descriptor is watched by a QSocketNotifier, and the time-out from MHD_get_timeout arms a
 * single-shot timer; both call correr, which calls MHD_run. The library's callbacks enter through
 * Llamadas: acceder builds a Peticion, lets the Manejador refuse it before the body, gathers the
 * body under a limit, and hands the answer to responder. Streamed answers are pulled by leerFlujo,
 * which suspends the connection while nothing is pending; Flujo::escribir resumes it through
 * despertar. A second, repeating timer runs vigilarPlazos, which shuts requests that arrive too
 * slowly and sends heartbeats on quiet streams.
 */
#include "servidor/core/Http.h"

#include <QSocketNotifier>
#include <QTimer>

#include <microhttpd.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace servidor
{

// Peticion --------------------------------------------------------------------------------

QByteArray Peticion::cabecera(QByteArrayView nombre) const
{
    // Only the first matching header is returned. A header that is present with an empty value
    // also gives an empty result, and only tieneCabecera tells the two cases apart.
    for (const auto &[clave, valor] : cabeceras) {
        if (clave.compare(nombre, Qt::CaseInsensitive) == 0)
            return valor;
    }
    return {};
}

bool Peticion::tieneCabecera(QByteArrayView nombre) const
{
    for (const auto &c : cabeceras) {
        if (c.first.compare(nombre, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QByteArray Peticion::cookie(QByteArrayView nombre) const
{
    for (const auto &[clave, valor] : cabeceras) {
        if (clave.compare("cookie", Qt::CaseInsensitive) != 0)
            continue;
        // Example: with "a=1; sesion=xyz" and `nombre` "sesion", the result is "xyz". Names are
        // compared with case. Pairs with no '=', or with '=' first, are skipped, and every Cookie
        // header is searched in order.
        for (const QByteArray &par : valor.split(';')) {
            const QByteArray limpio = par.trimmed();
            const qsizetype igual = limpio.indexOf('=');
            if (igual > 0 && QByteArrayView(limpio).first(igual) == nombre)
                return limpio.mid(igual + 1);
        }
    }
    return {};
}

// Flujo -----------------------------------------------------------------------------------

void Flujo::escribir(const QByteArray &bytes)
{
    // Bytes written after the client left or after terminar() are dropped.
    if (m_cerrado || m_terminado)
        return;
    m_pendiente += bytes;
    // m_despertar is only set once responder has queued the stream; until then bytes just
    // accumulate.
    if (m_despertar)
        m_despertar();
}

void Flujo::terminar()
{
    if (m_cerrado || m_terminado)
        return;
    // Pending bytes are kept: leerFlujo sends them all before it reports the end of the stream.
    m_terminado = true;
    if (m_despertar)
        m_despertar();
}

// ServidorHttp ----------------------------------------------------------------------------

struct ServidorHttp::Pedido {
    // Pedido lives across the acceder calls of one request, held in the library's per-request
    // context. `excedido` is set once the body passes `limite`.
    Peticion peticion;
    qint64 limite = 0;
    bool excedido = false;
};

struct ServidorHttp::EstadoFlujo {
    ServidorHttp *servidor = nullptr;
    std::shared_ptr<Flujo> flujo;
    MHD_Connection *conexion = nullptr;
    // Whether the library connection is suspended, waiting for bytes, and must be resumed before
    // anything more is sent.
    bool suspendido = false;
    QElapsedTimer ultimo; ///< since the last bytes were handed to the library
};

namespace
{

MHD_Result resultado(bool bien)
{
    return bien ? MHD_YES : MHD_NO;
}

// Called once for each header or query argument. An argument without a value, such as "?a",
// arrives with a null value and is stored as an empty array.
MHD_Result agregarPar(void *cls, MHD_ValueKind, const char *clave, size_t tamClave,
                      const char *valor, size_t tamValor)
{
    auto *lista = static_cast<Cabeceras *>(cls);
    lista->append({QByteArray(clave, qsizetype(tamClave)),
                   valor ? QByteArray(valor, qsizetype(tamValor)) : QByteArray()});
    return MHD_YES;
}

QString direccionDe(MHD_Connection *c)
{
    const MHD_ConnectionInfo *info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr)
        return {};
    QHostAddress a(info->client_addr);
    if (a.protocol() == QAbstractSocket::IPv6Protocol) {
        bool ok = false;
        const QHostAddress v4(a.toIPv4Address(&ok));
        if (ok)
            a = v4;
    }
    return a.toString();
}

bool tieneCuerpo(const Peticion &p)
{
    const QByteArray largo = p.cabecera("content-length");
    // A non-zero Content-Length or any Transfer-Encoding means a body follows. A refusal then
    // closes the connection, because the unread body would otherwise be taken as the next request.
    return (!largo.isEmpty() && largo != "0") || p.tieneCabecera("transfer-encoding");
}

} // namespace

// Static trampolines handed to the library; `cls` is always the ServidorHttp given to
// MHD_start_daemon.
struct Llamadas {
    static MHD_Result acceder(void *cls, MHD_Connection *c, const char *url, const char *metodo,
                              const char *, const char *datos, size_t *tamano, void **ctx)
    {
        return resultado(
            static_cast<ServidorHttp *>(cls)->acceder(c, url, metodo, datos, tamano, ctx));
    }

    static void completar(void *cls, MHD_Connection *c, void **ctx, MHD_RequestTerminationCode)
    {
        auto *s = static_cast<ServidorHttp *>(cls);
        // Called once a request ends, whether answered or broken off; the Pedido made by acceder
        // is freed here.
        delete static_cast<ServidorHttp::Pedido *>(*ctx);
        *ctx = nullptr;
        // The next request on this connection has as long as the first to arrive.
        if (auto it = s->m_conexiones.find(c); it != s->m_conexiones.end()) {
            it->esperandoPeticion = true;
            it->desde.start();
        }
    }

    static void conectar(void *cls, MHD_Connection *c, void **, MHD_ConnectionNotificationCode e)
    {
        auto *s = static_cast<ServidorHttp *>(cls);
        // A new connection records its socket and starts its request clock; any other notification
        // is its closing, and it is forgotten.
        if (e == MHD_CONNECTION_NOTIFY_STARTED) {
            ServidorHttp::Conexion con;
            if (const MHD_ConnectionInfo *i =
                    MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD))
                con.fd = i->connect_fd;
            con.desde.start();
            s->m_conexiones.insert(c, con);
        } else {
            s->m_conexiones.remove(c);
        }
    }

    static ssize_t leerFlujo(void *cls, uint64_t, char *buf, size_t max)
    {
        auto *e = static_cast<ServidorHttp::EstadoFlujo *>(cls);
        Flujo &f = *e->flujo;
        if (!f.m_pendiente.isEmpty()) {
            // Example: with 10000 bytes pending and max 4096, 4096 are copied and 5904 stay for
            // the next call.
            const size_t n = std::min(max, size_t(f.m_pendiente.size()));
            std::memcpy(buf, f.m_pendiente.constData(), n);
            f.m_pendiente.remove(0, qsizetype(n));
            e->ultimo.start();
            return ssize_t(n);
        }
        if (f.m_terminado)
            return MHD_CONTENT_READER_END_OF_STREAM;
        // Nothing to send yet: the connection waits until the stream is written to.
        MHD_suspend_connection(e->conexion);
        e->suspendido = true;
        // Returning 0 after suspending makes the library wait until the connection is resumed.
        return 0;
    }

    static void soltarFlujo(void *cls)
    {
        auto *e = static_cast<ServidorHttp::EstadoFlujo *>(cls);
        // Runs when the library frees the stream's response. The Flujo is marked closed so that
        // later writes are ignored, and alCerrar is cleared before it is called, so it runs once
        // even if it touches the stream.
        e->servidor->m_flujos.removeOne(e);
        Flujo &f = *e->flujo;
        f.m_cerrado = true;
        f.m_despertar = nullptr;
        f.m_pendiente.clear();
        if (f.alCerrar)
            std::exchange(f.alCerrar, nullptr)();
        delete e;
    }
};

ServidorHttp::ServidorHttp(Manejador &manejador, QObject *parent)
    : QObject(parent), m_manejador(manejador), m_temporizador(new QTimer(this)),
      m_plazos(new QTimer(this))
{
    // The run timer is single-shot because programar re-arms it after each run with the library's
    // current time-out; the deadline timer repeats.
    m_temporizador->setSingleShot(true);
    connect(m_temporizador, &QTimer::timeout, this, &ServidorHttp::correr);
    connect(m_plazos, &QTimer::timeout, this, &ServidorHttp::vigilarPlazos);
}

ServidorHttp::~ServidorHttp()
{
    detener();
}

QString ServidorHttp::escuchar(const QHostAddress &direccion, quint16 puerto)
{
    const bool v6 = direccion.protocol() == QAbstractSocket::IPv6Protocol;
    // The socket is non-blocking because the library drives it from the event loop.
    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    const int uno = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &uno, sizeof uno);
    sockaddr_storage sa{};
    socklen_t largo = 0;
    if (v6) {
        auto *a = reinterpret_cast<sockaddr_in6 *>(&sa);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(puerto);
        const Q_IPV6ADDR ip = direccion.toIPv6Address();
        std::memcpy(&a->sin6_addr, &ip, sizeof ip);
        largo = sizeof *a;
    } else {
        auto *a = reinterpret_cast<sockaddr_in *>(&sa);
        a->sin_family = AF_INET;
        a->sin_port = htons(puerto);
        a->sin_addr.s_addr = htonl(direccion.toIPv4Address());
        largo = sizeof *a;
    }
    // IPv6 addresses are bracketed in messages so the port is not read as part of the address.
    const QString donde = (v6 ? QStringLiteral("[%1]:%2") : QStringLiteral("%1:%2"))
                              .arg(direccion.toString())
                              .arg(puerto);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&sa), largo) != 0 || ::listen(fd, 64) != 0) {
        const int e = errno;
        ::close(fd);
        switch (e) {
        case EADDRINUSE:
            return QStringLiteral("%1 ya está en uso por otro programa.").arg(donde);
        case EADDRNOTAVAIL:
            return QStringLiteral("%1 no es una dirección de este equipo.").arg(donde);
        case EACCES:
            return QStringLiteral("no tiene permiso para escuchar en %1 (los puertos menores que "
                                  "1024 son del administrador).")
                .arg(donde);
        default:
            return QStringLiteral("no se pudo escuchar en %1: %2")
                .arg(donde, QString::fromLocal8Bit(std::strerror(e)));
        }
    }
    sockaddr_storage dada{};
    socklen_t largoDada = sizeof dada;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&dada), &largoDada);
    // The port is read back from the socket, because with 0 the system chooses it.
    m_puerto = ntohs(dada.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6 *>(&dada)->sin6_port
                                                : reinterpret_cast<sockaddr_in *>(&dada)->sin_port);
    // Once the library has started, it owns the socket; on failure it is closed here.
    const QString error = arrancar(v6 ? MHD_USE_IPv6 : 0, fd);
    if (!error.isEmpty())
        ::close(fd);
    return error;
}

QString ServidorHttp::iniciarSinEscucha()
{
    return arrancar(MHD_USE_NO_LISTEN_SOCKET, -1);
}

QString ServidorHttp::arrancar(unsigned int banderas, int socketEscucha)
{
    // epoll is required because the notifier watches the library's epoll descriptor; suspend and
    // resume are needed for streams.
    banderas |= MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME;
    if (seguro())
        banderas |= MHD_USE_TLS;
    // The library counts whole seconds, so the limit is rounded up, with a minimum of 1: 15000 ms
    // gives 15, 1500 ms gives 2, and 0 gives 1.
    const unsigned int segundos =
        unsigned(std::max<qint64>(1, (m_limites.inactividad.count() + 999) / 1000));
    // The pool of a connection holds its request line and headers, and the answer's headers:
    // room for a little more than the limit, which acceder() checks.
    const size_t memoria = size_t(m_limites.cabeceras) + 16 * 1024;
    // At most seven entries are used: three fixed ones, the listening socket, the two TLS entries
    // and the end marker.
    MHD_OptionItem opciones[8];
    int n = 0;
    opciones[n++] = {MHD_OPTION_CONNECTION_LIMIT, m_limites.conexiones, nullptr};
    opciones[n++] = {MHD_OPTION_CONNECTION_TIMEOUT, intptr_t(segundos), nullptr};
    opciones[n++] = {MHD_OPTION_CONNECTION_MEMORY_LIMIT, intptr_t(memoria), nullptr};
    if (socketEscucha >= 0)
        opciones[n++] = {MHD_OPTION_LISTEN_SOCKET, socketEscucha, nullptr};
    if (seguro()) {
        opciones[n++] = {MHD_OPTION_HTTPS_MEM_CERT, 0, m_tls.certificado.data()};
        opciones[n++] = {MHD_OPTION_HTTPS_MEM_KEY, 0, m_tls.clave.data()};
    }
    opciones[n++] = {MHD_OPTION_END, 0, nullptr};
    m_demonio = MHD_start_daemon(banderas, 0, nullptr, nullptr, &Llamadas::acceder, this,
                                 MHD_OPTION_NOTIFY_COMPLETED, &Llamadas::completar, this,
                                 MHD_OPTION_NOTIFY_CONNECTION, &Llamadas::conectar, this,
                                 MHD_OPTION_ARRAY, opciones, MHD_OPTION_END);
    if (!m_demonio) {
        return seguro() ? QStringLiteral("no se pudo iniciar el servidor seguro: revise el "
                                         "certificado y la clave (PEM).")
                        : QStringLiteral("no se pudo iniciar el servidor.");
    }
    const MHD_DaemonInfo *info = MHD_get_daemon_info(m_demonio, MHD_DAEMON_INFO_EPOLL_FD);
    m_notificador = new QSocketNotifier(info->epoll_fd, QSocketNotifier::Read, this);
    connect(m_notificador, &QSocketNotifier::activated, this, &ServidorHttp::correr);
    // Deadlines are checked four times per the shorter limit, but never more often than every 50
    // ms: 15000 and 10000 give 2500 ms.
    m_plazos->start(std::max<qint64>(
        50, std::min(m_limites.inactividad.count(), m_limites.latido.count()) / 4));
    programar();
    return {};
}

bool ServidorHttp::atenderSocket(int fd)
{
    if (!m_demonio) {
        ::close(fd);
        return false;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool bien = MHD_add_connection(m_demonio, fd, reinterpret_cast<sockaddr *>(&local),
                                         sizeof local) == MHD_YES;
    programar();
    // Deferred to the next turn of the loop so that the library reads the new socket soon.
    QTimer::singleShot(0, this, &ServidorHttp::correr);
    return bien;
}

void ServidorHttp::detener()
{
    if (!m_demonio)
        return;
    // Suspended connections must be resumed before the library may stop.
    for (EstadoFlujo *e : std::as_const(m_flujos)) {
        if (e->suspendido) {
            e->suspendido = false;
            MHD_resume_connection(e->conexion);
        }
        e->flujo->m_terminado = true;
    }
    // The notifier goes before the daemon, which closes the epoll descriptor it watches.
    delete m_notificador;
    m_notificador = nullptr;
    m_temporizador->stop();
    m_plazos->stop();
    MHD_stop_daemon(m_demonio);
    m_demonio = nullptr;
}

void ServidorHttp::correr()
{
    // MHD_run is never entered from inside itself: a call during a run, such as vigilarPlazos
    // calling correr, is dropped here.
    if (!m_demonio || m_corriendo)
        return;
    m_corriendo = true;
    MHD_run(m_demonio);
    m_corriendo = false;
    programar();
}

void ServidorHttp::programar()
{
    if (!m_demonio)
        return;
    MHD_UNSIGNED_LONG_LONG ms = 0;
    // MHD_NO means the library has no deadline, and only the notifier wakes it; waits are capped
    // at one minute.
    if (MHD_get_timeout(m_demonio, &ms) == MHD_YES)
        m_temporizador->start(int(std::min<MHD_UNSIGNED_LONG_LONG>(ms, 60000)));
    else
        m_temporizador->stop();
}

void ServidorHttp::vigilarPlazos()
{
    // A request that has not arrived whole in time: its socket is shut, which the library
    // sees as the client gone.
    bool cerro = false;
    for (const Conexion &c : std::as_const(m_conexiones)) {
        // Only connections still waiting for a request are checked. completar restarts the clock
        // after each request, so an idle keep-alive connection is shut after the same time.
        if (c.esperandoPeticion && c.fd >= 0 && c.desde.hasExpired(m_limites.inactividad.count())) {
            ::shutdown(c.fd, SHUT_RDWR);
            cerro = true;
        }
    }
    // A quiet stream gets a comment line.
    for (EstadoFlujo *e : std::as_const(m_flujos)) {
        if (e->ultimo.hasExpired(m_limites.latido.count()))
            e->flujo->escribir(QByteArrayLiteral(":\n\n"));
    }
    if (cerro)
        correr();
}

void ServidorHttp::despertar(EstadoFlujo *e)
{
    // Resume only when suspended, since escribir may call this many times before the library
    // reads.
    if (e->suspendido) {
        e->suspendido = false;
        MHD_resume_connection(e->conexion);
    }
    // Deferred so that a write made from inside a handler, while MHD_run is active, does not need
    // to run it again.
    QTimer::singleShot(0, this, &ServidorHttp::correr);
}

bool ServidorHttp::acceder(MHD_Connection *c, const char *url, const char *metodo,
                           const char *datos, size_t *tamano, void **ctx)
{
    auto *pedido = static_cast<Pedido *>(*ctx);
    // A null context marks the first call of a request, with only the request line and headers.
    if (!pedido) {
        // The request line and headers: checked before any of the body is read.
        auto nuevo = std::make_unique<Pedido>();
        Peticion &p = nuevo->peticion;
        p.metodo = metodo;
        p.ruta = url;
        p.segura = seguro();
        p.direccion = direccionDe(c);
        MHD_get_connection_values_n(c, MHD_HEADER_KIND, &agregarPar, &p.cabeceras);
        MHD_get_connection_values_n(c, MHD_GET_ARGUMENT_KIND, &agregarPar, &p.consulta);
        // An estimate of the raw size: 12 bytes for the spaces, version and line end; 4 per header
        // for ": " and CRLF; and 2 per query argument for '=' and '&'. For GET /a with no headers,
        // that is 3 + 2 + 12 = 17.
        qint64 largoCabeceras = qint64(std::strlen(metodo) + std::strlen(url)) + 12;
        for (const auto &[nombre, valor] : std::as_const(p.cabeceras))
            largoCabeceras += nombre.size() + valor.size() + 4;
        for (const auto &[nombre, valor] : std::as_const(p.consulta))
            largoCabeceras += nombre.size() + valor.size() + 2;
        if (largoCabeceras > m_limites.cabeceras) {
            if (auto it = m_conexiones.find(c); it != m_conexiones.end())
                it->esperandoPeticion = false;
            return responder(c, Respuesta{431, {}, {}, {}, true});
        }
        if (std::optional<Respuesta> r = m_manejador.cabeceras(p, &nuevo->limite)) {
            r->cerrar = r->cerrar || tieneCuerpo(p);
            if (auto it = m_conexiones.find(c); it != m_conexiones.end())
                it->esperandoPeticion = false;
            return responder(c, std::move(*r));
        }
        bool ok = false;
        const qint64 largo = p.cabecera("content-length").toLongLong(&ok);
        // A declared length over the limit is refused unread. The limit stays 0 unless the handler
        // set it, so then any positive length is refused.
        if (ok && largo > nuevo->limite) {
            if (auto it = m_conexiones.find(c); it != m_conexiones.end())
                it->esperandoPeticion = false;
            return responder(c, Respuesta{413, {}, {}, {}, true});
        }
        *ctx = nuevo.release();
        return true;
    }
    if (*tamano > 0) {
        if (!pedido->excedido) {
            // Example: with a limit of 1000, 900 bytes held and a 200-byte piece, the total of
            // 1100 passes the limit, so the body is dropped and later pieces are ignored.
            if (pedido->peticion.cuerpo.size() + qint64(*tamano) > pedido->limite) {
                pedido->excedido = true;
                pedido->peticion.cuerpo.clear();
            } else {
                pedido->peticion.cuerpo.append(datos, qsizetype(*tamano));
            }
        }
        *tamano = 0;
        if (pedido->excedido) {
            // The library sends an answer only once the body has come whole; this one is cut
            // off here, with the answer written straight to the socket when it is in the
            // clear.
            if (!seguro()) {
                if (auto it = m_conexiones.find(c); it != m_conexiones.end() && it->fd >= 0) {
                    static const char texto[] =
                        "HTTP/1.1 413 Content Too Large\r\nConnection: close\r\n"
                        "Content-Length: 0\r\n\r\n";
                    [[maybe_unused]] const ssize_t n =
                        ::send(it->fd, texto, sizeof texto - 1, MSG_NOSIGNAL);
                }
            }
            // Returning false makes the library close the connection.
            return false;
        }
        return true;
    }
    // A call with no data after the context exists means the body is complete.
    if (auto it = m_conexiones.find(c); it != m_conexiones.end())
        it->esperandoPeticion = false;
    if (pedido->excedido)
        return responder(c, Respuesta{413, {}, {}, {}, true});
    return responder(c, m_manejador.atender(pedido->peticion));
}

bool ServidorHttp::responder(MHD_Connection *c, Respuesta r)
{
    MHD_Response *respuesta = nullptr;
    if (r.flujo) {
        // This state is owned by the library's response and freed in soltarFlujo.
        auto *e = new EstadoFlujo{this, r.flujo, c, false, {}};
        e->ultimo.start();
        // An unknown size makes the library send the body chunked, pulled in blocks of up to 4096
        // bytes.
        respuesta = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 4096, &Llamadas::leerFlujo,
                                                      e, &Llamadas::soltarFlujo);
        if (!respuesta) {
            delete e;
            return false;
        }
        r.flujo->m_despertar = [this, e] { despertar(e); };
        m_flujos.append(e);
    } else {
        // The body is copied, so `r` may go out of scope when this returns.
        respuesta = MHD_create_response_from_buffer(size_t(r.cuerpo.size()),
                                                    const_cast<char *>(r.cuerpo.constData()),
                                                    MHD_RESPMEM_MUST_COPY);
        if (!respuesta)
            return false;
    }
    for (const auto &[nombre, valor] : std::as_const(r.cabeceras))
        MHD_add_response_header(respuesta, nombre.constData(), valor.constData());
    if (r.cerrar)
        MHD_add_response_header(respuesta, MHD_HTTP_HEADER_CONNECTION, "close");
    const MHD_Result hecho = MHD_queue_response(c, unsigned(r.estado), respuesta);
    // Only this function's reference to the response is dropped; the library keeps the queued
    // response until it is sent.
    MHD_destroy_response(respuesta);
    return hecho == MHD_YES;
}

} // namespace servidor
