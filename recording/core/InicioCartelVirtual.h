#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QProcess;

namespace recording
{

/// The virtual sign started again for Pasacor. On a machine with no serial port the start
/// script runs the virtual sign beside Pasacor and tells it, in CARTEL_VIRTUAL, how the sign
/// starts: its program and arguments, one a line. When the sign was closed while Pasacor runs,
/// a recording finds its port gone; this starts it again the same way on the COM number that
/// recording chose. The sign started here ends with this object, when Pasacor ends, as the
/// script's own ends with Pasacor.
class InicioCartelVirtual : public QObject
{
    Q_OBJECT
public:
    /// How long the sign is given to link its port.
    static constexpr int EsperaMs = 10000;

    /// `orden`: the program and its arguments; empty when no sign can be started here.
    explicit InicioCartelVirtual(QStringList orden, QObject *parent = nullptr);
    ~InicioCartelVirtual() override;

    /// The command in CARTEL_VIRTUAL, one argument a line; empty when it is not set.
    static QStringList ordenDelEntorno();

    /// Whether a sign can be started.
    bool disponible() const { return !m_orden.isEmpty(); }

    /// Starts the sign on COM `puerto` and returns once it is linked there (true), or once it
    /// has failed to (false, `motivo` saying why). Events run meanwhile.
    bool iniciar(int puerto, QString *motivo = nullptr);

private:
    void terminar();

    QStringList m_orden;
    QProcess *m_proceso = nullptr; ///< the sign started here, while it runs
};

} // namespace recording
