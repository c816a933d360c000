#pragma once

#include <QObject>
#include <QStringList>

namespace shared
{

/// Watches files and folders for a list or a view that follows them. Every Vigia of the
/// program shares one watcher of the system's, so that opening and closing windows neither
/// opens nor closes a watch of the system's each time (closing one makes the program wait on
/// the system for several milliseconds).
class Vigia : public QObject
{
    Q_OBJECT
public:
    explicit Vigia(QObject *parent = nullptr);
    ~Vigia() override;

    /// Watches exactly `rutas` (files and folders that exist), instead of what it watched
    /// before. A file replaced by another of its name, or removed, is no longer watched: call
    /// again after each change to watch what stands there now.
    void vigilar(const QStringList &rutas);
    const QStringList &rutas() const { return m_rutas; }

Q_SIGNALS:
    /// One of its files or folders changed, or was made, replaced or removed.
    void cambio();

private:
    friend class VigiaComun;
    QStringList m_rutas;
};

} // namespace shared
