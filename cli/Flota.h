#pragma once

#include "servidor/core/Mqtt.h"

#include <QCommandLineOption>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

/// The box's side of a fleet of shops over MQTT. A box of shop T follows, under cartel/T/ and
/// cartel/todas/ (the shop's own topic wins over todas for the same message or the schedule):
///
/// - mensajes/X.fmg (retained): a message file's bytes, stored as mensajes/flota/X.fmg once they
///   open as the composer opens a message; an empty payload withdraws it;
/// - programacion (retained): the schedule the box follows instead of its own; empty: withdrawn;
/// - ordenes: {"id", "grabar": "X.fmg" | "turnero": 1..3, "puertos": [...]}, each id done once.
///
/// It publishes cartel/T/estado ("en línea", and "fuera de línea" as its will), cartel/T/
/// carteles/N (what each sign shows) and cartel/T/resultados (each order's outcome by id, and
/// every refusal). What it keeps between runs is servidor/flota.json: the orders done and their
/// outcomes, and which topic each stored message and the schedule came from. Every payload is
/// checked as hostile: nothing from the network is written outside mensajes/flota/ and
/// servidor/.
namespace cli
{

class Cola;
class LineaDeOrden;
class Planificador;

/// The options that say how to reach the broker: --mqtt, --usuario, --clave-archivo, --ca.
QList<QCommandLineOption> opcionesDeBroker();
/// The broker's options given on `linea`; null, with the reason (ready to print), when they
/// are wrong or the password file cannot be read. Without --mqtt, null and `motivo` empty.
std::optional<servidor::OpcionesMqtt> leerOpcionesDeBroker(const LineaDeOrden &linea,
                                                           QString *motivo);
/// Why `nombre` is not a shop's name (1 to 64 of a-z, 0-9, "-" and "_", not "todas"); empty
/// when it is one.
QString motivoTienda(const QString &nombre);

class Flota final : public QObject
{
    Q_OBJECT
public:
    /// The shop `tienda`'s box, in working folder `carpetaTrabajo`. `opciones` says where the
    /// broker is and who connects; the session's name and the will are the box's own.
    Flota(const QString &carpetaTrabajo, const QString &tienda, servidor::OpcionesMqtt opciones,
          Cola &cola, Planificador &planificador, QObject *parent = nullptr);
    ~Flota() override;

    /// Reads servidor/flota.json (a damaged one is left aside with its reason in `avisos`) and
    /// starts connecting. False with the reason when the client cannot start at all.
    bool iniciar(QString *motivo, QStringList *avisos = nullptr);
    bool conectado() const;

    /// Takes one payload that arrived on `tema` from the broker: a message file, the schedule
    /// or an order of this shop or of todas; any other topic is ignored. What the broker's
    /// client delivers comes here; without a client (never started) outcomes are not published.
    void recibir(const QString &tema, const QByteArray &carga);

    /// An order's or a refusal's outcome as cartel/T/resultados carries it.
    static QJsonObject rechazo(const QString &id, const QString &tienda, const QString &causa);

    /// The largest message file, and the largest schedule or order, taken.
    static constexpr qsizetype LimiteMensaje = 1024 * 1024;
    static constexpr qsizetype LimitePequeno = 64 * 1024;
    /// The order ids remembered.
    static constexpr int MaxOrdenes = 1000;

Q_SIGNALS:
    /// A line for the server's log: the broker connected or lost, a refusal, a file stored.
    /// Control and format characters that came from the network are shown as their codes.
    void aviso(const QString &texto);

private:
    struct Recuerdo; // what servidor/flota.json keeps
    void alConectar();
    void alTerminar(const QString &idCola);
    void recibirMensaje(const QString &origen, const QString &nombre, const QByteArray &carga);
    void recibirProgramacion(const QString &origen, const QByteArray &carga);
    void recibirOrden(const QString &origen, const QByteArray &carga);
    bool guardarMensaje(const QString &nombre, const QByteArray &bytes, const QString &origen);
    bool aplicarProgramacion(const QString &origen, const QByteArray &carga);
    void publicarCartel(int puerto);
    void publicarResultado(const QJsonObject &resultado);
    void guardarRecuerdo();
    QString ruta(const QString &relativa) const;
    void avisar(const QString &texto); ///< emits aviso(), with control characters shown

    QString m_carpeta;
    QString m_tienda;
    servidor::OpcionesMqtt m_opciones;
    Cola &m_cola;
    Planificador &m_planificador;
    std::unique_ptr<servidor::ClienteMqtt> m_cliente;
    std::unique_ptr<Recuerdo> m_recuerdo;
    /// The latest of each retained payload from the other topic that the stored one hides, by
    /// message name ("programacion" for the schedule), per topic: kept so that it takes over
    /// when the hiding one is withdrawn.
    QHash<QString, QByteArray> m_ocultos;
    QHash<QString, QString> m_ordenesEnCola; ///< the queue's order id -> the fleet's
    QHash<int, QString> m_sinAcuse;          ///< a published outcome's message id -> order id
};

} // namespace cli
