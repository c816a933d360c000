#pragma once

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>

#ifndef CARTEL_VIRTUAL
#error "CARTEL_VIRTUAL must name the virtual sign's executable"
#endif

/// The virtual sign, started for a test on COM `puerto` of the working folder `carpeta`, with
/// the given options (faults, line speed) and no window. `memoria()` stops it and gives what it
/// received.
class CartelDePrueba
{
public:
    CartelDePrueba(const QString &carpeta, const QStringList &opciones = {}, int puerto = 3)
        : m_memoria(QDir(carpeta).filePath(QStringLiteral("memoria-COM%1.json").arg(puerto)))
    {
        m_proceso.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_proceso.start(QStringLiteral(CARTEL_VIRTUAL),
                        QStringList{QStringLiteral("--carpeta"), carpeta,
                                    QStringLiteral("--puerto"), QString::number(puerto),
                                    QStringLiteral("--memoria"), m_memoria,
                                    QStringLiteral("--sin-ventana")} +
                            opciones);
        const QDeadlineTimer deadline(10000);
        while (!m_listo && !deadline.hasExpired() && m_proceso.state() != QProcess::NotRunning) {
            m_proceso.waitForReadyRead(100);
            m_salida += m_proceso.readAllStandardOutput();
            m_listo = m_salida.contains("listo en COM");
        }
    }
    ~CartelDePrueba() { detener(); }
    CartelDePrueba(const CartelDePrueba &) = delete;
    CartelDePrueba &operator=(const CartelDePrueba &) = delete;

    bool listo() const { return m_listo; }

    /// Stops the sign (it writes its memory on the way out) and reads the memory back.
    QJsonObject memoria()
    {
        detener();
        QFile file(m_memoria);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    /// Every byte the sign received, in order.
    QList<int> recibidos() { return enteros(memoria().value(QStringLiteral("recibidos"))); }

    static QList<int> enteros(const QJsonValue &value)
    {
        QList<int> list;
        for (const QJsonValue &v : value.toArray())
            list << v.toInt();
        return list;
    }

private:
    void detener()
    {
        if (m_proceso.state() == QProcess::NotRunning)
            return;
        m_proceso.terminate();
        if (!m_proceso.waitForFinished(5000)) {
            m_proceso.kill();
            m_proceso.waitForFinished(5000);
        }
    }

    QString m_memoria;
    QProcess m_proceso;
    QByteArray m_salida;
    bool m_listo = false;
};

/// The handshakes and the closing sequence around the data bytes of a recording that went well.
inline QList<int> sesionCompleta(const QList<int> &datos)
{
    return QList<int>{195, 1, 195, 2} + datos + QList<int>{201, 210, 197};
}
