#include "servidor/core/Mqtt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <mosquitto.h>

namespace servidor
{

namespace
{

// The library is started once per process, whichever thread first needs it.
void iniciarBiblioteca()
{
    static const int iniciada = mosquitto_lib_init();
    Q_UNUSED(iniciada);
}

QString motivoSistema(int numero)
{
    switch (numero) {
    case ECONNREFUSED:
        return QStringLiteral("el broker rechazó la conexión (¿está en marcha en ese puerto?)");
    case ETIMEDOUT:
        return QStringLiteral("el broker no contestó a tiempo");
    case EHOSTUNREACH:
    case ENETUNREACH:
        return QStringLiteral("no hay ruta hasta el broker");
    case ECONNRESET:
    case EPIPE:
        return QStringLiteral("el broker cortó la conexión");
    default:
        return QString::fromLocal8Bit(std::strerror(numero));
    }
}

// Why the library failed, in Spanish; `numero`: errno when the failure was the system's.
QString motivoMosquitto(int rc, int numero)
{
    switch (rc) {
    case MOSQ_ERR_ERRNO:
        return motivoSistema(numero);
    case MOSQ_ERR_CONN_LOST:
        return QStringLiteral("se perdió la conexión con el broker");
    case MOSQ_ERR_KEEPALIVE:
        return QStringLiteral("el broker dejó de contestar");
    case MOSQ_ERR_NO_CONN:
        return QStringLiteral("sin conexión con el broker");
    case MOSQ_ERR_EAI:
        return QStringLiteral("no se encontró la dirección del broker");
    case MOSQ_ERR_TLS:
        return QStringLiteral("falló el cifrado TLS con el broker (¿certificado o CA?)");
    case MOSQ_ERR_PROTOCOL:
        return QStringLiteral("el broker no habla MQTT como se esperaba");
    case MOSQ_ERR_CONN_REFUSED:
    case MOSQ_ERR_AUTH:
        return QStringLiteral("el broker rechazó al usuario o la clave");
    default:
        return QStringLiteral("error %1 de MQTT (%2)")
            .arg(rc)
            .arg(QString::fromUtf8(mosquitto_strerror(rc)));
    }
}

// Why the broker refused a connection (the CONNACK's code of MQTT 3.1.1).
QString motivoRechazo(int codigo)
{
    switch (codigo) {
    case 1:
        return QStringLiteral("el broker no acepta la versión 3.1.1 de MQTT");
    case 2:
        return QStringLiteral("el broker rechazó el identificador de la sesión");
    case 3:
        return QStringLiteral("el broker no está disponible");
    case 4:
        return QStringLiteral("el broker rechazó el usuario o la clave");
    case 5:
        return QStringLiteral("el broker no autoriza a este usuario");
    default:
        return QStringLiteral("el broker rechazó la conexión (código %1)").arg(codigo);
    }
}

} // namespace

std::optional<OpcionesMqtt> OpcionesMqtt::deUrl(const QString &url, QString *motivo)
{
    const QUrl u(url.trimmed(), QUrl::StrictMode);
    const QString ejemplo = QStringLiteral(" Por ejemplo: mqtt://broker.example.net:1883 o "
                                           "mqtts://broker.example.net:8883.");
    if (!u.isValid() || u.host().isEmpty()) {
        *motivo =
            QStringLiteral("--mqtt: \"%1\" no es la dirección de un broker.").arg(url) + ejemplo;
        return std::nullopt;
    }
    OpcionesMqtt o;
    const QString esquema = u.scheme().toLower();
    if (esquema == QLatin1String("mqtts")) {
        o.tls = true;
        o.puerto = 8883;
    } else if (esquema != QLatin1String("mqtt")) {
        *motivo = QStringLiteral("--mqtt: la dirección debe empezar por mqtt:// o mqtts://, no "
                                 "\"%1\".")
                      .arg(url);
        return std::nullopt;
    }
    if (!u.userInfo().isEmpty()) {
        *motivo = QStringLiteral("--mqtt: el usuario y la clave van en --usuario y "
                                 "--clave-archivo, no en la dirección.");
        return std::nullopt;
    }
    if ((!u.path().isEmpty() && u.path() != QLatin1String("/")) || u.hasQuery() ||
        u.hasFragment()) {
        *motivo =
            QStringLiteral("--mqtt: \"%1\" lleva algo más que el broker y su puerto.").arg(url) +
            ejemplo;
        return std::nullopt;
    }
    const int puerto = u.port(-1);
    if (puerto == 0) {
        *motivo =
            QStringLiteral("--mqtt: el puerto de \"%1\" debe ser un número de 1 a 65535.").arg(url);
        return std::nullopt;
    }
    if (puerto > 0)
        o.puerto = quint16(puerto);
    o.host = u.host();
    return o;
}

// What the client's thread and the object's thread share. The client's thread holds it too, so
// that a thread left waiting for a broker that does not answer may end after the object.
struct ClienteMqtt::Datos {
    OpcionesMqtt opciones;
    mosquitto *mosq = nullptr;
    std::thread hilo;
    std::atomic<bool> conectado{false};
    std::atomic<bool> terminando{false}; ///< a clean end was asked for
    /// Whether the loss of the connection was said since the last connection.
    std::atomic<bool> avisado{false};

    std::mutex mutex;
    std::condition_variable despertar;  ///< ends a wait before the next attempt
    bool parar = false;                 ///< guarded by `mutex`: the thread ends now
    bool acabado = false;               ///< guarded by `mutex`: the thread has ended
    ClienteMqtt *objeto = nullptr;      ///< guarded by `mutex`; null once the object goes
    QList<QPair<QString, int>> filtros; ///< guarded by `mutex`: every subscription asked for
    bool primeraConexion = true;        ///< guarded by `mutex`

    ~Datos()
    {
        if (mosq)
            mosquitto_destroy(mosq);
    }

    // Runs `f` in the object's thread, later, unless the object is gone by then.
    template <typename F> void enviar(F &&f)
    {
        std::lock_guard<std::mutex> cerrojo(mutex);
        if (objeto)
            QMetaObject::invokeMethod(objeto, std::forward<F>(f), Qt::QueuedConnection);
    }

    void decirPerdida(const QString &motivo)
    {
        enviar([this, motivo] { Q_EMIT objeto->desconectado(motivo); });
    }

    // The client's thread: connects, runs the library's loop, and after a failure or a lost
    // connection waits (from the first wait, doubling to the last) and tries again, until the
    // object ends it. Name lookups and connections block this thread only.
    static void bucle(std::shared_ptr<Datos> d)
    {
        const OpcionesMqtt &o = d->opciones;
        const int primera = std::max(1, o.reintentoMinimoS);
        const int ultima = std::max(primera, o.reintentoMaximoS);
        int espera = primera;
        bool nunca = true;
        const QByteArray host = o.host.toUtf8();
        for (;;) {
            {
                std::lock_guard<std::mutex> cerrojo(d->mutex);
                if (d->parar)
                    break;
            }
            if (d->terminando && !d->conectado)
                break;
            int rc = MOSQ_ERR_SUCCESS;
            if (mosquitto_socket(d->mosq) < 0) {
                rc = nunca ? mosquitto_connect(d->mosq, host.constData(), o.puerto, o.keepAliveS)
                           : mosquitto_reconnect(d->mosq);
                const int numero = errno;
                nunca = false;
                if (rc != MOSQ_ERR_SUCCESS && !d->avisado.exchange(true))
                    d->decirPerdida(motivoMosquitto(rc, numero));
            }
            if (rc == MOSQ_ERR_SUCCESS)
                rc = mosquitto_loop(d->mosq, 1000, 1);
            if (d->conectado)
                espera = primera;
            if (rc == MOSQ_ERR_SUCCESS)
                continue;
            if (d->terminando)
                break;
            std::unique_lock<std::mutex> cerrojo(d->mutex);
            d->despertar.wait_for(cerrojo, std::chrono::seconds(espera),
                                  [&] { return d->parar || d->terminando; });
            espera = std::min(espera * 2, ultima);
        }
        std::lock_guard<std::mutex> cerrojo(d->mutex);
        d->acabado = true;
        d->despertar.notify_all();
    }

    void suscribirTodo(bool sesionPresente)
    {
        std::lock_guard<std::mutex> cerrojo(mutex);
        // A session the broker kept keeps its subscriptions: asking again would send every
        // retained message once more. The first connection of this client cannot know what a
        // kept session holds, so it asks for all of them.
        if (sesionPresente && !primeraConexion)
            return;
        primeraConexion = false;
        for (const auto &[filtro, qos] : std::as_const(filtros))
            mosquitto_subscribe(mosq, nullptr, filtro.toUtf8().constData(), qos);
    }

    static void alConectar(mosquitto *, void *obj, int rc, int banderas)
    {
        auto *d = static_cast<Datos *>(obj);
        if (rc != 0) {
            if (!d->avisado.exchange(true))
                d->decirPerdida(motivoRechazo(rc));
            return;
        }
        const bool sesionPresente = (banderas & 1) != 0;
        d->suscribirTodo(sesionPresente);
        d->conectado = true;
        d->avisado = false;
        d->enviar([d, sesionPresente] { Q_EMIT d->objeto->conectadoAlBroker(sesionPresente); });
    }

    static void alDesconectar(mosquitto *, void *obj, int rc)
    {
        auto *d = static_cast<Datos *>(obj);
        const int numero = errno;
        const bool estaba = d->conectado.exchange(false);
        if (rc == 0 || d->terminando) {
            d->enviar([d] { Q_EMIT d->objeto->terminado(); });
            return;
        }
        // Said once per loss: the attempts to connect again fail silently until one works.
        if (!estaba && d->avisado.exchange(true))
            return;
        d->avisado = true;
        d->decirPerdida(motivoMosquitto(rc, numero));
    }

    static void alRecibir(mosquitto *, void *obj, const mosquitto_message *m)
    {
        auto *d = static_cast<Datos *>(obj);
        QString tema = QString::fromUtf8(m->topic);
        QByteArray carga(static_cast<const char *>(m->payload), m->payloadlen);
        const bool retenido = m->retain;
        d->enviar([d, tema = std::move(tema), carga = std::move(carga), retenido] {
            Q_EMIT d->objeto->mensaje(tema, carga, retenido);
        });
    }

    static void alPublicar(mosquitto *, void *obj, int id)
    {
        auto *d = static_cast<Datos *>(obj);
        d->enviar([d, id] { Q_EMIT d->objeto->publicado(id); });
    }
};

ClienteMqtt::ClienteMqtt(const OpcionesMqtt &opciones, QObject *parent)
    : QObject(parent), d(std::make_shared<Datos>())
{
    d->opciones = opciones;
    d->objeto = this;
}

ClienteMqtt::~ClienteMqtt()
{
    {
        std::lock_guard<std::mutex> cerrojo(d->mutex);
        d->objeto = nullptr;
    }
    if (!d->hilo.joinable())
        return;
    // Connected, the thread sends the disconnection (so the broker does not publish the will)
    // and ends. Otherwise it ends after its attempt in course; one that waits for a broker that
    // does not answer is left to end by itself, with what it holds.
    d->terminando = true;
    mosquitto_disconnect(d->mosq);
    std::unique_lock<std::mutex> cerrojo(d->mutex);
    d->despertar.notify_all();
    const bool acabo =
        d->despertar.wait_for(cerrojo, std::chrono::seconds(3), [&] { return d->acabado; });
    d->parar = true;
    d->despertar.notify_all();
    cerrojo.unlock();
    if (acabo)
        d->hilo.join();
    else
        d->hilo.detach();
}

bool ClienteMqtt::iniciar(QString *motivo)
{
    if (d->mosq) {
        *motivo = QStringLiteral("El cliente MQTT ya está en marcha.");
        return false;
    }
    iniciarBiblioteca();
    const QByteArray id = d->opciones.idCliente.toUtf8();
    d->mosq = mosquitto_new(id.isEmpty() ? nullptr : id.constData(),
                            id.isEmpty() || d->opciones.sesionLimpia, d.get());
    if (!d->mosq) {
        *motivo = QStringLiteral("No se pudo crear el cliente MQTT: %1").arg(motivoSistema(errno));
        return false;
    }
    const OpcionesMqtt &o = d->opciones;
    // The loop runs in a thread of this client's own, not the library's.
    mosquitto_threaded_set(d->mosq, true);
    mosquitto_int_option(d->mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_with_flags_callback_set(d->mosq, &Datos::alConectar);
    mosquitto_disconnect_callback_set(d->mosq, &Datos::alDesconectar);
    mosquitto_message_callback_set(d->mosq, &Datos::alRecibir);
    mosquitto_publish_callback_set(d->mosq, &Datos::alPublicar);

    const auto fallo = [&](const QString &texto) {
        *motivo = texto;
        mosquitto_destroy(d->mosq);
        d->mosq = nullptr;
        return false;
    };
    if (o.host.isEmpty() || o.puerto == 0)
        return fallo(QStringLiteral("Falta la dirección del broker."));
    if (!o.temaTestamento.isEmpty()) {
        const QByteArray tema = o.temaTestamento.toUtf8();
        if (mosquitto_will_set(d->mosq, tema.constData(), int(o.testamento.size()),
                               o.testamento.constData(), 1,
                               o.testamentoRetenido) != MOSQ_ERR_SUCCESS)
            return fallo(QStringLiteral("El tema \"%1\" no sirve para el mensaje de despedida.")
                             .arg(o.temaTestamento));
    }
    if (!o.usuario.isEmpty()) {
        const QByteArray usuario = o.usuario.toUtf8();
        const QByteArray clave = o.clave.toUtf8();
        if (mosquitto_username_pw_set(d->mosq, usuario.constData(),
                                      o.clave.isEmpty() ? nullptr : clave.constData()) !=
            MOSQ_ERR_SUCCESS)
            return fallo(QStringLiteral("El usuario \"%1\" no sirve para MQTT.").arg(o.usuario));
    }
    if (o.tls) {
        const QByteArray ca = QFile::encodeName(o.ca);
        const QByteArray sistema = QByteArrayLiteral("/etc/ssl/certs");
        if (!o.ca.isEmpty() && !QFileInfo(o.ca).isFile())
            return fallo(QStringLiteral("--ca: no se encuentra el archivo \"%1\".")
                             .arg(QDir::toNativeSeparators(o.ca)));
        if (mosquitto_tls_set(d->mosq, o.ca.isEmpty() ? nullptr : ca.constData(),
                              o.ca.isEmpty() ? sistema.constData() : nullptr, nullptr, nullptr,
                              nullptr) != MOSQ_ERR_SUCCESS)
            return fallo(o.ca.isEmpty()
                             ? QStringLiteral("No se pueden usar los certificados del sistema "
                                              "(/etc/ssl/certs) para TLS.")
                             : QStringLiteral("--ca: \"%1\" no sirve como autoridad de TLS.")
                                   .arg(QDir::toNativeSeparators(o.ca)));
    }
    d->hilo = std::thread(&Datos::bucle, d);
    return true;
}

bool ClienteMqtt::conectado() const
{
    return d->conectado;
}

void ClienteMqtt::suscribir(const QString &filtro, int qos)
{
    {
        std::lock_guard<std::mutex> cerrojo(d->mutex);
        d->filtros.append({filtro, qos});
    }
    if (d->mosq && d->conectado)
        mosquitto_subscribe(d->mosq, nullptr, filtro.toUtf8().constData(), qos);
}

int ClienteMqtt::publicar(const QString &tema, const QByteArray &carga, int qos, bool retener)
{
    if (!d->mosq)
        return -1;
    int id = -1;
    const QByteArray t = tema.toUtf8();
    if (mosquitto_publish(d->mosq, &id, t.constData(), int(carga.size()), carga.constData(), qos,
                          retener) != MOSQ_ERR_SUCCESS)
        return -1;
    return id;
}

void ClienteMqtt::terminar()
{
    d->terminando = true;
    if (!d->mosq || mosquitto_disconnect(d->mosq) != MOSQ_ERR_SUCCESS) {
        // Never connected, or the connection already lost: nothing to say to the broker.
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT terminado(); }, Qt::QueuedConnection);
    }
    std::lock_guard<std::mutex> cerrojo(d->mutex);
    d->despertar.notify_all();
}

} // namespace servidor
