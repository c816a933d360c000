#pragma once

#include "servidor/core/Historial.h"
#include "servidor/core/Programacion.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

/// What `cartel servir` knows of each sign and does by the clock: it follows the schedule (the
/// shop's own, servidor/programacion.json, or the fleet's, servidor/programacion-flota.json,
/// which wins while it exists), records every sign into what should show when a window opens
/// or closes, retries a sign that failed, and keeps the history of every recording the server
/// makes, whoever ordered it.
namespace cli
{

class Cola;

class Planificador final : public QObject
{
    Q_OBJECT
public:
    /// The `quien` of the recordings the schedule orders.
    static QString quienProgramacion(); // "programación"

    Planificador(const QString &carpetaTrabajo, Cola &cola, QObject *parent = nullptr);
    ~Planificador() override;

    /// The clock followed; tests drive their own and call revisar() after moving it.
    void setReloj(std::function<QDateTime()> reloj);

    /// Reads the stored schedules (a damaged file is refused with its reason in `avisos`, and
    /// no schedule is followed from it) and brings every scheduled sign to what should show now,
    /// unless the history says the schedule itself already did.
    void iniciar(QStringList *avisos = nullptr);

    /// The schedule followed.
    const servidor::Programacion &programacion() const;
    /// Whether it is the fleet's (the page shows it read-only).
    bool deFlota() const;
    /// The ETag of the schedule followed, quoted.
    QByteArray etiqueta() const;

    /// Replaces the shop's own schedule: stored through guardarArchivo and followed at once.
    /// Refused, with the reasons in `errores`, while the fleet's is followed or when it cannot
    /// be stored (the old one is kept then).
    bool cambiar(const servidor::Programacion &p, QStringList *errores);
    /// The schedule the fleet published (with its origen): stored and followed.
    bool setProgramacionFlota(const servidor::Programacion &p, QStringList *errores);
    /// The fleet withdrew its schedule: the shop's own is followed again.
    void quitarProgramacionFlota();

    /// Looks at the clock: orders what a sign should now show and has not been brought to
    /// (once, however long the computer slept), and the retries that are due.
    void revisar();

    /// The API's view: {"programacion", "soloLectura", "origen", "zona", "ahora", "carteles"}.
    QJsonObject json() const;
    /// One sign's state, as json() lists it and the fleet publishes it.
    QJsonObject estado(int puerto) const;
    /// Every COM number scheduled or recorded by the server.
    QList<int> puertos() const;

    servidor::Historial &historial() { return m_historial; }

    /// The longest wait between retries, and the first one.
    static constexpr int PrimerReintentoS = 60;
    static constexpr int UltimoReintentoS = 60 * 60;

Q_SIGNALS:
    /// What sign `puerto` shows, its last outcome or its retry changed.
    void cambioCartel(int puerto);
    /// The schedule followed changed.
    void cambioProgramacion();

private:
    struct Cartel; // one sign's state
    /// A recording the schedule ordered: into which sign, for which stretch.
    struct Encargo {
        int puerto = 0;
        servidor::Tramo tramo;
    };
    void alTerminar(const QString &orden);
    void alEncolar(const QString &orden);
    void programarTemporizador();
    QString ruta(const QString &archivo) const;
    Cartel &cartel(int puerto);
    const Cartel *cartelSiHay(int puerto) const;
    std::optional<servidor::Programacion> leerArchivo(const QString &archivo,
                                                      QStringList *avisos) const;
    bool guardar(const QString &archivo, const servidor::Programacion &p, QStringList *errores);
    QString textoDeFlota() const;
    void seguir();
    void grabar(int puerto, const servidor::Tramo &tramo);
    void fallo(int puerto, const servidor::Tramo &tramo, const QString &desenlace,
               const QString &causa);
    void reintentar(int puerto, const servidor::Tramo &tramo, const QString &causa);
    void anotar(const servidor::Anotacion &a);
    bool ordenProgramada(int puerto) const;
    bool grabando(int puerto) const;

    QString m_carpeta;
    Cola &m_cola;
    servidor::Historial m_historial;
    std::function<QDateTime()> m_reloj;
    servidor::Programacion m_propia;
    std::optional<servidor::Programacion> m_flota;
    QHash<int, Cartel *> m_carteles;
    QTimer m_temporizador;
    QHash<QString, Encargo> m_encargos; ///< the schedule's orders not ended yet, by id
    std::optional<Encargo> m_encolando; ///< the order being handed to the queue now
    int m_topeEspera = 60 * 1000;       ///< the timer's longest wait, in ms
};

} // namespace cli
