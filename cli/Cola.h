#pragma once

#include "cli/Tanda.h"
#include "recording/core/Enlace.h"
#include "sign/core/Plan.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <deque>
#include <memory>

/// The recordings `cartel servir` makes: each order records one plan into some signs, each on
/// its own recorder, all in the event loop beside the web server. A sign busy with another of
/// the server's recordings waits its turn; a sign held by another program (Pasacor, `cartel`) is
/// refused by its recorder with the holder named, as the windows name it.
namespace cli
{

class Cola : public QObject
{
    Q_OBJECT
public:
    /// One sign of an order.
    struct Puerto {
        enum Estado { Esperando, Grabando, Terminada };
        QString orden; ///< the id of the order it belongs to
        Estado estado = Esperando;
        std::unique_ptr<EstadoPuerto> progreso; ///< the recorder's progress, log and outcome
        QElapsedTimer reloj;
        qint64 ms = 0;
    };
    /// One order.
    struct Orden {
        QString id;
        QString descripcion; ///< what is recorded, in a few words
        QString quien;       ///< the device that ordered it
        QDateTime creada;
        sign::Plan plan;
        std::vector<std::unique_ptr<Puerto>> puertos;
        bool terminada() const;
    };

    explicit Cola(const QString &carpetaTrabajo, QObject *parent = nullptr);
    ~Cola() override;

    void setDuraciones(const recording::Duraciones &duraciones) { m_duraciones = duraciones; }

    /// Orders `plan` into COM numbers `puertos` (each once) and returns the order's id at once.
    QString encolar(const sign::Plan &plan, const QList<int> &puertos, const QString &descripcion,
                    const QString &quien);
    /// The order `id`; null when unknown (or forgotten: the last MaxOrdenes ended are kept).
    const Orden *orden(const QString &id) const;
    /// The orders kept, the newest first.
    QList<const Orden *> ordenes() const;
    /// An order as the API gives it: its id, description, whether it ended, and per sign its
    /// state, bytes, progress label and, once ended, its summary (resumenPuerto).
    static QJsonObject json(const Orden &orden);

    /// Stops every recording after its byte in flight.
    void cancelarTodo();
    /// How many signs of all orders wait for their turn or record now.
    int pendientes() const;

    static constexpr int MaxOrdenes = 100;
    /// Signs waiting or recording, at most: more orders are refused until some end.
    static constexpr int MaxPendientes = 64;

Q_SIGNALS:
    /// Order `id` was queued, before any of its signs starts.
    void encolada(const QString &id);
    /// Something of order `id` changed: its state, its progress.
    void cambio(const QString &id);
    /// A whole log line of sign `puerto` in order `id`.
    void linea(const QString &id, int puerto, const QString &texto);
    /// Every sign of order `id` has ended.
    void terminada(const QString &id);

private:
    struct Linea; // one COM number's recorder and what waits for it
    Linea &lineaDe(int puerto);
    void siguiente(int puerto);
    void olvidarViejas();

    QString m_carpeta;
    recording::Duraciones m_duraciones;
    std::deque<std::unique_ptr<Orden>> m_ordenes; ///< the oldest first
    QHash<int, std::shared_ptr<Linea>> m_lineas;
    int m_siguienteId = 1;
};

} // namespace cli
