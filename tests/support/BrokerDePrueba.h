#pragma once

#include "servidor/core/Mqtt.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

/// A Mosquitto broker of the test's own: listening on 127.0.0.1 only, on a free port, with its
/// persistence in `carpeta`, so that a broker stopped and started again keeps its sessions and
/// retained messages. Stopped with the test. `escucha` is its listeners and who may connect,
/// with %PUERTO% for the free port: by default one plain listener open to anyone.
class BrokerDePrueba
{
public:
    static constexpr int EsperaInicio = 10000; ///< ms for the broker to accept connections

    explicit BrokerDePrueba(const QString &carpeta,
                            QByteArray escucha = "listener %PUERTO% 127.0.0.1\n"
                                                 "allow_anonymous true\n")
        : m_carpeta(carpeta)
    {
        QDir().mkpath(carpeta);
        QTcpServer libre;
        if (libre.listen(QHostAddress::LocalHost, 0))
            m_puerto = libre.serverPort();
        libre.close();
        QFile conf(QDir(carpeta).filePath(QStringLiteral("mosquitto.conf")));
        if (conf.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            QByteArray texto = escucha.replace("%PUERTO%", QByteArray::number(m_puerto)) +
                               "persistence true\n"
                               "persistence_location " +
                               QFile::encodeName(carpeta) +
                               "/\n"
                               "log_dest file " +
                               QFile::encodeName(QDir(carpeta).filePath(QStringLiteral("log"))) +
                               "\n";
            // As root the broker would become the user "mosquitto", who cannot write here.
            if (::geteuid() == 0)
                texto += "user root\n";
            conf.write(texto);
        }
        m_proceso.setProgram(QStringLiteral("/usr/sbin/mosquitto"));
        m_proceso.setArguments({QStringLiteral("-c"), conf.fileName()});
        // Its log goes to CARPETA/log; on standard error it only warns about running as root.
        m_proceso.setStandardOutputFile(QProcess::nullDevice());
        m_proceso.setStandardErrorFile(QProcess::nullDevice());
        m_proceso.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    }
    ~BrokerDePrueba() { detener(); }
    BrokerDePrueba(const BrokerDePrueba &) = delete;
    BrokerDePrueba &operator=(const BrokerDePrueba &) = delete;

    static bool instalado() { return QFile::exists(QStringLiteral("/usr/sbin/mosquitto")); }

    /// Starts the broker and waits until it accepts connections; whether it does.
    bool iniciar()
    {
        if (m_puerto == 0)
            return false;
        m_proceso.start();
        if (!m_proceso.waitForStarted(EsperaInicio))
            return false;
        const QDeadlineTimer plazo(EsperaInicio);
        while (!plazo.hasExpired() && m_proceso.state() == QProcess::Running) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, m_puerto);
            if (s.waitForConnected(500))
                return true;
            QTest::qWait(50);
        }
        return false;
    }

    /// Stops the broker as a service manager would (it saves its persistence on the way out).
    void detener()
    {
        if (m_proceso.state() == QProcess::NotRunning)
            return;
        m_proceso.terminate();
        if (!m_proceso.waitForFinished(EsperaInicio)) {
            m_proceso.kill();
            m_proceso.waitForFinished(EsperaInicio);
        }
    }

    quint16 puerto() const { return m_puerto; }
    QString url() const { return QStringLiteral("mqtt://127.0.0.1:%1").arg(m_puerto); }
    /// How a client of the test reaches it: session `idCliente` (empty: a clean one of its
    /// own), trying again every second while it is away.
    servidor::OpcionesMqtt opciones(const QString &idCliente = {}) const
    {
        QString motivo;
        servidor::OpcionesMqtt o = *servidor::OpcionesMqtt::deUrl(url(), &motivo);
        o.idCliente = idCliente;
        o.reintentoMaximoS = 1;
        return o;
    }

private:
    QString m_carpeta;
    quint16 m_puerto = 0;
    QProcess m_proceso;
};
