#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

struct MHD_Daemon;
struct MHD_Connection;
class QSocketNotifier;
class QTimer;

/// The web server of `cartel servir`: HTTP over GNU libmicrohttpd, driven by this thread's
/// event loop (one epoll descriptor watched by a QSocketNotifier, the library's time-outs by a
/// timer), so that the server runs beside the recorders without a thread of its own. The
/// library keeps every connection within the limits (Limites); the requests reach a Manejador
/// whole.
namespace servidor
{

struct Llamadas;
using Cabeceras = QList<QPair<QByteArray, QByteArray>>;

/// A request as the handler sees it.
struct Peticion {
    QByteArray metodo;   ///< "GET", "POST"...
    QByteArray ruta;     ///< the path, percent-decoded, without the query
    Cabeceras consulta;  ///< the query's arguments, decoded, in order
    Cabeceras cabeceras; ///< names as sent
    QByteArray cuerpo;
    QString direccion;   ///< the client's address
    bool segura = false; ///< over HTTPS

    /// The first header named `nombre` (compared without case); empty when absent.
    QByteArray cabecera(QByteArrayView nombre) const;
    bool tieneCabecera(QByteArrayView nombre) const;
    /// The value of cookie `nombre` from the Cookie headers; empty when absent.
    QByteArray cookie(QByteArrayView nombre) const;
};

/// A body sent as it is made: Server-Sent Events. The handler keeps it and writes to it; the
/// server sends what was written whenever the connection can take it.
class Flujo
{
public:
    /// Queues `bytes` for the client. Nothing happens once the client has gone.
    void escribir(const QByteArray &bytes);
    /// Ends the body once what was written is sent.
    void terminar();
    /// Whether the client is gone (or the body ended and was sent).
    bool cerrado() const { return m_cerrado; }
    /// Called once when the connection ends, whoever ended it.
    std::function<void()> alCerrar;

private:
    friend class ServidorHttp;
    friend struct Llamadas;
    QByteArray m_pendiente;
    bool m_terminado = false;
    bool m_cerrado = false;
    std::function<void()> m_despertar; ///< set by the server: the connection waits for bytes
};

/// An answer.
struct Respuesta {
    int estado = 200;
    Cabeceras cabeceras;
    QByteArray cuerpo;
    /// When set the body is this stream, sent as it is written, and `cuerpo` is ignored.
    std::shared_ptr<Flujo> flujo;
    /// Close the connection after this answer (a refusal before the body was read).
    bool cerrar = false;
};

/// What answers the requests. Both calls come from the event loop, never inside another.
class Manejador
{
public:
    virtual ~Manejador() = default;
    /// The request line and headers have arrived (`p.cuerpo` is empty): an answer now refuses
    /// the request without reading its body. Otherwise `*limiteCuerpo` (0 when unset) is how
    /// many body bytes are read at most; a longer body is answered 413 and the connection
    /// closed.
    virtual std::optional<Respuesta> cabeceras(const Peticion &p, qint64 *limiteCuerpo) = 0;
    /// The whole request.
    virtual Respuesta atender(const Peticion &p) = 0;
};

struct Limites {
    /// Request line and headers, at most (answered 431 past it).
    qint64 cabeceras = 64 * 1024;
    /// Connections at once: another waits in the system's queue, unanswered, until one of
    /// those open closes.
    int conexiones = 32;
    /// A connection that sends nothing this long is closed, and so is one whose request has
    /// not arrived whole this long after it began (one that trickles in).
    std::chrono::milliseconds inactividad{15000};
    /// A comment line sent this often on a stream, so that a vanished client is noticed.
    std::chrono::milliseconds latido{10000};
};

/// A certificate and its key, in PEM, for HTTPS.
struct Tls {
    QByteArray certificado;
    QByteArray clave;
};

class ServidorHttp : public QObject
{
    Q_OBJECT
public:
    explicit ServidorHttp(Manejador &manejador, QObject *parent = nullptr);
    ~ServidorHttp() override;

    void setLimites(const Limites &limites) { m_limites = limites; }
    const Limites &limites() const { return m_limites; }
    void setTls(const Tls &tls) { m_tls = tls; }
    bool seguro() const { return !m_tls.certificado.isEmpty(); }

    /// Starts listening on `direccion`:`puerto` (0: one the system chooses). The error in the
    /// user's words, or empty.
    QString escuchar(const QHostAddress &direccion, quint16 puerto);
    /// Starts without a listening socket: connections come only through atenderSocket.
    QString iniciarSinEscucha();
    /// The port listened on.
    quint16 puerto() const { return m_puerto; }
    /// Serves the connected socket `fd` (a socket pair's end, in the fuzzing target), taking it
    /// over. False when the server refused it (then `fd` is closed).
    bool atenderSocket(int fd);
    /// How many connections are open.
    int conexionesAbiertas() const { return int(m_conexiones.size()); }
    /// Stops serving: every connection is closed.
    void detener();

private:
    struct Conexion {
        int fd = -1;
        QElapsedTimer desde;
        bool esperandoPeticion = true;
    };
    struct Pedido;      // one request being read
    struct EstadoFlujo; // one stream being sent

    void correr();
    void programar();
    void vigilarPlazos();
    QString arrancar(unsigned int banderas, int socketEscucha);

    friend struct Llamadas; // the library's callbacks

    bool acceder(MHD_Connection *c, const char *url, const char *metodo, const char *datos,
                 size_t *tamano, void **ctx);
    bool responder(MHD_Connection *c, Respuesta r);
    void despertar(EstadoFlujo *e);

    Manejador &m_manejador;
    Limites m_limites;
    Tls m_tls;
    MHD_Daemon *m_demonio = nullptr;
    quint16 m_puerto = 0;
    QSocketNotifier *m_notificador = nullptr;
    QTimer *m_temporizador = nullptr;
    QTimer *m_plazos = nullptr;
    bool m_corriendo = false;
    QHash<MHD_Connection *, Conexion> m_conexiones;
    QList<EstadoFlujo *> m_flujos; ///< streams whose connection is suspended or sending
};

} // namespace servidor
