#pragma once

#include "servidor/core/Mqtt.h"

#include <QEventLoop>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

/// What the commands that talk to a fleet's broker share: the broker's options, the topics, and a
/// short session with the broker inside the command's own event loop.
namespace cli
{

class LineaDeOrden;

/// How to reach the broker as the line's options say (opcionesDeBroker()), for a clean session
/// under a client id of the command's own (`prefijo` and a random part: never "cartel-T", a
/// box's). Nothing when an option is wrong or missing (told already).
std::optional<servidor::OpcionesMqtt> leerBroker(const LineaDeOrden &linea, const QString &prefijo);

/// "todas": the topics every box follows besides its shop's.
QString tiendaTodas();
/// "cartel/T/" followed by `resto`.
QString temaDe(const QString &tienda, const QString &resto);
/// The shop a topic "cartel/T/..." is about; empty for any other topic.
QString tiendaDelTema(const QString &tema);

/// One command's session with the broker: connects, then runs an event loop until the command
/// ends it with terminar() or its time runs out. A broker that cannot be reached in that time
/// is told on the standard error, and the command ends with SinBroker.
class SesionBroker final : public QObject
{
    Q_OBJECT
public:
    SesionBroker(const servidor::OpcionesMqtt &opciones, int esperaS, QObject *parent = nullptr);

    servidor::ClienteMqtt &cliente() { return m_cliente; }

    /// Runs until terminar(). `alConectar` is called on the first connection; `alVencer` when
    /// the time runs out after it, and gives the exit status. Ctrl+C ends it with Interrumpida.
    int ejecutar(std::function<void()> alConectar, std::function<int()> alVencer);
    void terminar(int estado);

    /// After this message comes back, every retained message of the subscriptions made before
    /// it has been delivered: the broker sends them in order. Calls `listo` once then.
    void despuesDeRetenidos(std::function<void()> listo);

    /// The seconds given to the whole session.
    int esperaS() const { return m_esperaS; }

private:
    void alMensaje(const QString &tema, const QByteArray &carga);

    servidor::OpcionesMqtt m_opciones;
    servidor::ClienteMqtt m_cliente;
    int m_esperaS;
    QEventLoop m_bucle;
    QTimer m_plazo;
    bool m_conectado = false;
    bool m_terminada = false;
    int m_estado = 0;
    QString m_ultimoMotivo;
    QString m_temaEco;
    std::function<void()> m_alEco;
};

} // namespace cli
