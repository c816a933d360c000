/*
 * Reads a command's broker options, builds and parses the "cartel/<shop>/..." topics, and runs one
 * command's short MQTT session. ejecutar starts the client, wires its connect, disconnect and
 * message signals, starts one single-shot timer for the whole session and blocks in a local event
 * loop. terminar ends that loop once and keeps the first status. despuesDeRetenidos publishes to a
 * topic of the session's own and runs its callback when alMensaje sees that message come back.
 */
#include "cli/Broker.h"

#include "cli/Flota.h"
#include "cli/Interrupcion.h"
#include "cli/LineaDeOrden.h"
#include "cli/Tanda.h"

#include <QRandomGenerator>

namespace cli
{

namespace
{

QString direccion(const servidor::OpcionesMqtt &o)
{
    return QStringLiteral("%1://%2:%3")
        .arg(o.tls ? QStringLiteral("mqtts") : QStringLiteral("mqtt"), o.host)
        .arg(o.puerto);
}

} // namespace

std::optional<servidor::OpcionesMqtt> leerBroker(const LineaDeOrden &linea, const QString &prefijo)
{
    QString motivo;
    auto opciones = leerOpcionesDeBroker(linea, &motivo);
    if (!opciones) {
        // An empty reason is taken to mean the option is missing, so the message names --mqtt.
        linea.errorDeUso(motivo.isEmpty()
                             ? QStringLiteral("falta --mqtt URL: el broker de la flota, por "
                                              "ejemplo mqtt://broker.local:1883.")
                             : motivo);
        return std::nullopt;
    }
    // The random 64-bit number is written in hex and padded to 16 digits: prefix "p" and 0xabc
    // give "p-0000000000000abc".
    opciones->idCliente =
        prefijo + QLatin1Char('-') +
        QString::number(QRandomGenerator::global()->generate64(), 16).rightJustified(16, u'0');
    opciones->sesionLimpia = true;
    // A command waits for the broker a short while: it tries again soon.
    opciones->reintentoMaximoS = 5;
    return opciones;
}

QString tiendaTodas()
{
    return QStringLiteral("todas");
}

// temaDe("todas", "orden") gives "cartel/todas/orden".
QString temaDe(const QString &tienda, const QString &resto)
{
    return QStringLiteral("cartel/") + tienda + QLatin1Char('/') + resto;
}

QString tiendaDelTema(const QString &tema)
{
    const QStringList partes = tema.split(QLatin1Char('/'));
    // "cartel/t1/estado" gives "t1"; "cartel/t1" (two levels) or "otro/t1/x" give an empty string.
    if (partes.size() < 3 || partes.first() != QLatin1String("cartel"))
        return {};
    return partes.at(1);
}

SesionBroker::SesionBroker(const servidor::OpcionesMqtt &opciones, int esperaS, QObject *parent)
    : QObject(parent), m_opciones(opciones), m_cliente(opciones), m_esperaS(esperaS)
{
    // A topic no shop can have: its level is not a shop's name.
    m_temaEco = QStringLiteral("cartel/.eco/") + opciones.idCliente;
    // Started once in ejecutar for the whole session, not per connection attempt.
    m_plazo.setSingleShot(true);
}

int SesionBroker::ejecutar(std::function<void()> alConectar, std::function<int()> alVencer)
{
    QString motivo;
    if (!m_cliente.iniciar(&motivo)) {
        error(motivo);
        return Invalido;
    }
    // The m_conectado guard keeps a reconnection after a loss from calling alConectar a second
    // time.
    connect(&m_cliente, &servidor::ClienteMqtt::conectadoAlBroker, this, [this, alConectar] {
        if (m_conectado)
            return;
        m_conectado = true;
        alConectar();
    });
    connect(&m_cliente, &servidor::ClienteMqtt::desconectado, this, [this](const QString &m) {
        // Each new reason once: the library keeps trying on its own.
        if (m == m_ultimoMotivo || m_terminada)
            return;
        m_ultimoMotivo = m;
        error(QStringLiteral("%1 con el broker %2: %3; se reintenta durante %4 s.")
                  .arg(m_conectado ? QStringLiteral("se perdió la conexión")
                                   : QStringLiteral("sin conexión"),
                       direccion(m_opciones), m)
                  .arg(m_esperaS));
    });
    connect(&m_cliente, &servidor::ClienteMqtt::mensaje, this,
            [this](const QString &tema, const QByteArray &carga) { alMensaje(tema, carga); });
    // One deadline serves both cases: connected, the command's alVencer gives the status; never
    // connected, the session ends with SinBroker.
    connect(&m_plazo, &QTimer::timeout, this, [this, alVencer] {
        if (m_conectado) {
            terminar(alVencer());
            return;
        }
        error(QStringLiteral("no se pudo conectar con el broker %1 en %2 s.")
                  .arg(direccion(m_opciones))
                  .arg(m_esperaS));
        terminar(SinBroker);
    });
    // It lives only while ejecutar runs, so Ctrl+C ends this session and no later one.
    Interrupcion interrupcion;
    connect(&interrupcion, &Interrupcion::recibida, this, [this] { terminar(Interrumpida); });
    m_plazo.start(m_esperaS * 1000);
    // A loop started after quit() would not stop, so it is entered only if nothing has ended the
    // session yet.
    if (!m_terminada)
        m_bucle.exec();
    // Keeps the timer from firing alVencer after an early end such as Ctrl+C.
    m_plazo.stop();
    return m_estado;
}

void SesionBroker::terminar(int estado)
{
    // The first status wins: a later call, like the deadline after Ctrl+C, is ignored.
    if (m_terminada)
        return;
    m_terminada = true;
    m_estado = estado;
    m_bucle.quit();
}

void SesionBroker::despuesDeRetenidos(std::function<void()> listo)
{
    m_alEco = std::move(listo);
    // Subscribing before publishing puts the echo behind the earlier subscriptions' retained
    // messages; it is published unretained, so no later session receives it.
    m_cliente.suscribir(m_temaEco, 1);
    m_cliente.publicar(m_temaEco, QByteArrayLiteral("eco"), 1, false);
}

void SesionBroker::alMensaje(const QString &tema, const QByteArray &)
{
    if (tema != m_temaEco || !m_alEco)
        return;
    // m_alEco is cleared before the call, so a repeated echo, or a listo that calls
    // despuesDeRetenidos again, runs each callback only once.
    const std::function<void()> listo = std::exchange(m_alEco, {});
    listo();
}

} // namespace cli
