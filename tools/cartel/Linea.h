#pragma once

#include "Opciones.h"
#include "Protocolo.h"

#include <QByteArray>

#include <deque>

namespace cartel
{

/// The virtual sign on its line: a pseudo-terminal linked as CARPETA/puertos/COM<n>, answered
/// byte by byte through Protocolo until a signal or a cut ends it.
class Linea
{
public:
    explicit Linea(const Opciones &opciones);
    ~Linea();
    Linea(const Linea &) = delete;
    Linea &operator=(const Linea &) = delete;

    /// Runs the sign to its end and gives the exit code.
    int ejecutar();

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
    int enlazar();
    int atender();
    bool leer(bool &cortar);
    bool escribirVencidas(bool &bloqueada);
    void descartarPendientes();
    void cerrar();
    bool guardar();

    Opciones m_opciones;
    Protocolo m_protocolo;
    int m_maestro = -1;
    int m_esclavo = -1; ///< held open so the master never sees the line hang up; never read
    int m_senales[2] = {-1, -1};
    QByteArray m_dispositivo; ///< the slave's path
    QByteArray m_carpetaPuertos;
    QByteArray m_enlace;
    bool m_carpetaCreada = false;
    int m_puerto = 0;
    std::deque<Pendiente> m_pendientes;
    qint64 m_ultimaRespuesta = 0;
};

} // namespace cartel
