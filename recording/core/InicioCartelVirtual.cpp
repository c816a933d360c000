/*
 * Starts the virtual sign as a child process from the stored command, adding --puerto and the COM
 * number, then runs a local event loop until the process prints kListo, exits, fails to start or
 * EsperaMs passes. On success the QProcess stays owned by this object until terminar() or the
 * destructor ends it; on failure it is ended at once and motivo gets the reason.
 */
#include "recording/core/InicioCartelVirtual.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

namespace recording
{

namespace
{

/// What the virtual sign writes once its port is linked.
const QByteArray kListo = QByteArrayLiteral("listo en COM");

} // namespace

InicioCartelVirtual::InicioCartelVirtual(QStringList orden, QObject *parent)
    : QObject(parent), m_orden(std::move(orden))
{
}

InicioCartelVirtual::~InicioCartelVirtual()
{
    terminar();
}

QStringList InicioCartelVirtual::ordenDelEntorno()
{
    return qEnvironmentVariable("CARTEL_VIRTUAL").split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool InicioCartelVirtual::iniciar(int puerto, QString *motivo)
{
    const auto fallo = [motivo](const QString &texto) {
        if (motivo)
            *motivo = texto;
        return false;
    };
    if (m_orden.isEmpty())
        return fallo(QStringLiteral("no se sabe cómo iniciar el cartel virtual"));
    // A sign from an earlier call is ended first, so at most one process is held at a time.
    terminar();

    m_proceso = new QProcess(this);
    // Its notices go where Pasacor's go; its output is read for the line that says it is ready.
    m_proceso->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QByteArray salida;
    bool listo = false;
    QEventLoop bucle;
    QTimer plazo;
    plazo.setSingleShot(true);
    connect(&plazo, &QTimer::timeout, &bucle, &QEventLoop::quit);
    // Output is collected in one buffer because the ready line may arrive split over several
    // reads; the whole buffer is searched on each read.
    const auto leer = connect(m_proceso, &QProcess::readyReadStandardOutput, &bucle, [&] {
        salida += m_proceso->readAllStandardOutput();
        if (salida.contains(kListo)) {
            listo = true;
            bucle.quit();
        }
    });
    connect(m_proceso, &QProcess::finished, &bucle, &QEventLoop::quit);
    // A process that fails to start emits no finished signal, so this handler must quit the loop;
    // other errors leave the wait to finished or the deadline.
    connect(m_proceso, &QProcess::errorOccurred, &bucle, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            bucle.quit();
    });
    m_proceso->start(m_orden.first(), m_orden.mid(1) + QStringList{QStringLiteral("--puerto"),
                                                                   QString::number(puerto)});
    plazo.start(EsperaMs);
    bucle.exec();
    // The handler captures this frame's locals by reference, so it is disconnected before they go
    // out of scope.
    disconnect(leer);
    if (listo) {
        // What it writes from now on is not needed.
        connect(m_proceso, &QProcess::readyReadStandardOutput, m_proceso,
                [p = m_proceso] { p->readAllStandardOutput(); });
        return true;
    }
    // The reason is picked in this order: failure to start, then exit before the ready line,
    // otherwise the deadline passed.
    const QString porque = m_proceso->error() == QProcess::FailedToStart ? m_proceso->errorString()
                           : m_proceso->state() == QProcess::NotRunning
                               ? QStringLiteral("terminó sin quedar listo")
                               : QStringLiteral("no quedó listo a tiempo");
    terminar();
    return fallo(porque);
}

// The sign ends as on SIGTERM: it takes its port's link away.
void InicioCartelVirtual::terminar()
{
    if (!m_proceso)
        return;
    if (m_proceso->state() != QProcess::NotRunning) {
        // terminate() asks the process to end; after 3 s without exit it is killed and given one
        // more second before the object is deleted.
        m_proceso->terminate();
        if (!m_proceso->waitForFinished(3000))
            m_proceso->kill();
        m_proceso->waitForFinished(1000);
    }
    delete m_proceso;
    m_proceso = nullptr;
}

} // namespace recording
