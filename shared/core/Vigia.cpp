/*
 * Keeps one QFileSystemWatcher for the whole program, made on first need and parented to the
 * application, together with the list of live Vigia objects that share it. A Vigia joins the list
 * when built and leaves it when destroyed. vigilar swaps its path list, removes from the watcher
 * the old paths no other Vigia still lists, and adds the new ones the watcher lacks. A change
 * reported for a path emits cambio on each listed Vigia whose paths hold that string.
 */
#include "shared/core/Vigia.h"

#include <QCoreApplication>
#include <QFileSystemWatcher>
#include <QPointer>

#include <algorithm>

namespace shared
{

/// The one watcher of the program and the Vigia objects that share it.
class VigiaComun
{
public:
    static VigiaComun &el()
    {
        // Built on first call and kept until the program ends; the watcher itself is made only
        // when watcher() is first called.
        static VigiaComun comun;
        return comun;
    }

    QFileSystemWatcher &watcher()
    {
        if (!m_watcher) {
            m_watcher = new QFileSystemWatcher(QCoreApplication::instance());
            const auto avisar = [this](const QString &ruta) {
                // A copy: a receiver may make or remove watchers.
                const QList<Vigia *> vigias = m_vigias;
                for (Vigia *v : vigias) {
                    // Checked again against the live list: a Vigia destroyed by an earlier
                    // receiver has left m_vigias and is skipped.
                    if (m_vigias.contains(v) && v->m_rutas.contains(ruta))
                        Q_EMIT v->cambio();
                }
            };
            QObject::connect(m_watcher, &QFileSystemWatcher::fileChanged, m_watcher, avisar);
            QObject::connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_watcher, avisar);
        }
        return *m_watcher;
    }

    void unir(Vigia *v) { m_vigias.append(v); }
    void separar(Vigia *v) { m_vigias.removeAll(v); }

    /// Stops watching those of `rutas` that no Vigia watches any more.
    void soltar(const QStringList &rutas)
    {
        if (!m_watcher)
            return;
        QStringList sueltas;
        for (const QString &ruta : rutas) {
            const bool usada = std::any_of(m_vigias.cbegin(), m_vigias.cend(),
                                           [&](Vigia *v) { return v->m_rutas.contains(ruta); });
            if (!usada &&
                (m_watcher->files().contains(ruta) || m_watcher->directories().contains(ruta)))
                sueltas << ruta;
        }
        if (!sueltas.isEmpty())
            m_watcher->removePaths(sueltas);
    }

private:
    QPointer<QFileSystemWatcher> m_watcher;
    QList<Vigia *> m_vigias;
};

Vigia::Vigia(QObject *parent) : QObject(parent)
{
    VigiaComun::el().unir(this);
}

Vigia::~Vigia()
{
    VigiaComun &comun = VigiaComun::el();
    // Leaving the list first means this object's own paths no longer count as used, so soltar can
    // remove those that only it watched.
    comun.separar(this);
    comun.soltar(m_rutas);
}

void Vigia::vigilar(const QStringList &rutas)
{
    VigiaComun &comun = VigiaComun::el();
    const QStringList antes = m_rutas;
    // The new list is stored before the old one is released, so a path kept from before counts as
    // used and stays in the watcher rather than being removed and added again.
    m_rutas = rutas;
    comun.soltar(antes);
    QFileSystemWatcher &watcher = comun.watcher();
    QStringList nuevas;
    for (const QString &ruta : rutas) {
        if (!watcher.files().contains(ruta) && !watcher.directories().contains(ruta))
            nuevas << ruta;
    }
    if (!nuevas.isEmpty())
        watcher.addPaths(nuevas);
}

} // namespace shared
