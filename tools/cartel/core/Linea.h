#pragma once

#include "tools/cartel/core/Opciones.h"
#include "tools/cartel/core/Protocolo.h"

#include <QByteArray>

#include <deque>

namespace cartel
{

/// What the sign's memory looks like at one moment, for whoever watches it.
struct Instantanea {
    bool grabando = false;
    int grabaciones = 0;
    bool completa = false;
    QByteArray datos;

    friend bool operator==(const Instantanea &, const Instantanea &) = default;
};

/// Told what the sign does. Called on the thread that runs Linea::ejecutar, between bytes:
/// it must return at once (a window posts to its own thread).
class Observador
{
public:
    virtual ~Observador() = default;
    /// The line is up and linked: at the start, and again each time a dropped line is back
    /// (on another device).
    virtual void listo(int puerto, const QByteArray &dispositivo) = 0;
    /// The line dropped (--caida-en): no device, no link, until listo() again.
    virtual void caida(int puerto) = 0;
    /// The memory or the recording state changed.
    virtual void cambio(const Instantanea &memoria) = 0;
};

/// The virtual sign on its line: a pseudo-terminal linked as CARPETA/puertos/COM<n>, marked as
/// the sign's own by CARPETA/puertos/.COM<n>.cartel-virtual, answered byte by byte through
/// Protocolo until a signal, a cut or detener() ends it. A line that drops is closed and
/// unlinked, and comes back a while later as a new pseudo-terminal behind the same link.
class Linea
{
public:
    explicit Linea(const Opciones &opciones, Observador *observador = nullptr);
    ~Linea();
    Linea(const Linea &) = delete;
    Linea &operator=(const Linea &) = delete;

    /// Runs the sign to its end and gives the exit code.
    int ejecutar();
    /// Ends ejecutar() as SIGTERM does. Safe from any thread, before or during ejecutar().
    void detener();

private:
    /// An answer waiting for the moment the line would deliver it.
    struct Pendiente {
        qint64 momento; ///< CLOCK_MONOTONIC nanoseconds
        qsizetype indice;
        quint8 byte;
        bool guardarDespues; ///< it completes a recording: write the memory once it is out
    };

    int preparar();
    int abrirLinea();
    int enlazar(int desde, int hasta);
    void anunciar();
    int atender();
    bool leer(bool &cortar, bool &caer);
    bool escribirVencidas(bool &bloqueada);
    void aprenderAdelanto(qint64 tarde);
    void descartarPendientes();
    void soltarLinea();
    int volver();
    void quitarEnlace();
    void cerrarLinea();
    void cerrar();
    bool guardar();
    void guardarTiempos();
    void completada();
    void avisar();

    Opciones m_opciones;
    Protocolo m_protocolo;
    Observador *m_observador = nullptr;
    Instantanea m_avisada;
    int m_errorTubo = 0; ///< errno of a failed signal pipe, reported when the sign starts
    int m_maestro = -1;
    int m_esclavo = -1; ///< held open so the master never sees the line hang up; never read
    int m_senales[2] = {-1, -1};
    QByteArray m_dispositivo; ///< the slave's path
    QByteArray m_carpetaPuertos;
    QByteArray m_enlace;
    QByteArray m_marca; ///< puertos/.COM<n>.cartel-virtual, written beside the link
    bool m_carpetaCreada = false;
    int m_puerto = 0;
    std::deque<Pendiente> m_pendientes;
    QList<qint64> m_llegadas; ///< with --tiempos: when each byte arrived
    QList<qint64> m_salidas;  ///< ... and when its answer left, -1 for none
    qint64 m_ultimaRespuesta = 0;
    qint64 m_adelanto = 0; ///< ns: how long before an answer is due the sign asks to be woken
};

} // namespace cartel
