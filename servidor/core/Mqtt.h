#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

/// An MQTT client over libmosquitto for the fleet of `cartel servir` and the commands that
/// talk to it. The client runs the library's loop in a thread of its own (name lookup,
/// connection, keep-alive, reconnection) and every callback reaches this object in the thread
/// it lives in through queued calls: an unreachable broker never stalls the event loop. A
/// failed or lost connection is tried again with growing waits (1 s doubling to 60 s).
namespace servidor
{

/// How to reach the broker.
struct OpcionesMqtt {
    QString host;
    quint16 puerto = 1883;
    bool tls = false;          ///< mqtts://
    QString ca;                ///< a CA file to trust; empty with tls: the system's
    QString usuario;           ///< empty: none
    QString clave;             ///< the password itself (read from --clave-archivo)
    QString idCliente;         ///< the session's name at the broker
    bool sesionLimpia = false; ///< false: a persistent session (QoS 1 kept while away)
    int keepAliveS = 30;
    /// The waits between attempts to connect again: from the first, growing to the last.
    int reintentoMinimoS = 1;
    int reintentoMaximoS = 60;
    /// The will: published by the broker when the connection is lost.
    QString temaTestamento;
    QByteArray testamento;
    bool testamentoRetenido = true;

    /// mqtt://HOST[:PUERTO] or mqtts://HOST[:PUERTO] (1883 and 8883 by default). Null with the
    /// reason, in Spanish, in `motivo`.
    static std::optional<OpcionesMqtt> deUrl(const QString &url, QString *motivo);
};

class ClienteMqtt final : public QObject
{
    Q_OBJECT
public:
    explicit ClienteMqtt(const OpcionesMqtt &opciones, QObject *parent = nullptr);
    ~ClienteMqtt() override; ///< disconnects cleanly (no will) and stops the thread

    /// Starts connecting in the client's thread. False, with the reason, when the library
    /// refuses the options (a missing CA file...); a broker that cannot be reached is not an
    /// error: it is retried, and `desconectado` says why.
    bool iniciar(QString *motivo);
    bool conectado() const;

    /// Subscribes now, and again on every new connection of a clean session.
    void suscribir(const QString &filtro, int qos = 1);
    /// Publishes; queued by the library while disconnected (QoS 1). The message id, or -1.
    int publicar(const QString &tema, const QByteArray &carga, int qos = 1, bool retener = false);
    /// Disconnects cleanly; `terminado` follows.
    void terminar();

Q_SIGNALS:
    void conectadoAlBroker(bool sesionPresente);
    void desconectado(const QString &motivo);
    void mensaje(const QString &tema, const QByteArray &carga, bool retenido);
    /// The broker acknowledged message `id` (QoS 1).
    void publicado(int id);
    void terminado();

private:
    struct Datos;
    std::shared_ptr<Datos> d;
};

} // namespace servidor
