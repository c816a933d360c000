#pragma once

#include "recording/core/Grabador.h"
#include "recording/core/Resultado.h"
#include "sign/core/Plan.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>

/// One plan recorded into several signs at once, each on its own line: one recorder per port,
/// all in one event loop, so that eight signs take about as long as one. A sign that fails
/// never stops or spoils the others.
namespace cli
{

/// The program's exit statuses.
enum Salida : int {
    Bien = 0,          ///< every sign recorded without errors (a check that passed)
    Mal = 1,           ///< some sign ended otherwise (a check that failed)
    Invalido = 2,      ///< bad arguments, unreadable or malformed files: nothing was sent
    SinPuertos = 3,    ///< no port could be opened
    SinBroker = 3,     ///< the fleet's broker could not be reached
    Interrumpida = 130 ///< stopped by Ctrl+C, SIGTERM or SIGHUP
};

struct Tanda {
    QString carpeta;     ///< the working folder: COM numbers name devices against it
    QList<int> puertos;  ///< COM numbers, each once
    QString registro;    ///< a folder for one log per port (COM<n>.log); empty: on the output
    bool json = false;   ///< a summary object on the standard output, the log on the error
    QString orden;       ///< "grabar" or "turnero", for the summary and the logs
    QString descripcion; ///< what is recorded, in a few words
};

/// What one port's progress bar shows.
struct EstadoDeBarra {
    int puerto = 0;                 ///< the COM number
    recording::Avance avance;       ///< bytes sent of the total
    QString progreso;               ///< the status window's progress label
    bool terminada = false;         ///< the recording has ended, as `resultado` says
    recording::Resultado resultado; ///< once it has ended
};

/// The status window of one port, without a window: the recorder's log lines, whole, to
/// `alLinea`; its progress kept in `barra`, `alCambio` called on every change.
class EstadoPuerto final : public recording::EstadoGrabacion
{
public:
    EstadoPuerto(std::function<void(const QString &)> alLinea, std::function<void()> alCambio);

    void iniciar() override {}
    void setProgreso(const QString &texto) override;
    bool LogLine(const QString &texto, bool nuevaLinea) override;
    void setAvance(const recording::Avance &a) override;
    void terminar(const recording::Resultado &r) override;

    EstadoDeBarra barra;

private:
    void cerrarLinea();

    std::function<void(const QString &)> m_alLinea;
    std::function<void()> m_alCambio;
    QString m_linea;
    bool m_hayLinea = false;
};

/// One port's outcome as the summary object of `cartel grabar --json` gives it: "puerto",
/// "desenlace", "causa", "bytes", "total", "segundos", "grabado", "consejo" (for `eleccion`)...
QJsonObject resumenPuerto(const EstadoDeBarra &barra, qint64 ms,
                          recording::EleccionPuerto eleccion);

/// One port's progress bar on a terminal `ancho` columns wide, never wider (the escape codes
/// of colour aside): "COM3  [#######.............]  35% 210 de 596 bytes, quedan 1 s  Grabando:
/// 35% completado". The bar is 10 to 30 long, as the width allows; the words that do not fit
/// are left out whole, the progress label first, then the bytes. A recording that ended
/// otherwise than without errors ends its line with its outcome (recording::textoResultado),
/// in red when `color`, instead of the progress label: the bytes are left out first, then the
/// bar shortened to 10; where the outcome does not fit beside even that, the line is the port
/// and its outcome, cut short with "…" when still too wide.
QString lineaDeBarra(const EstadoDeBarra &estado, int ancho, bool color);

/// Checks that every port's log can be written (when the logs go to files). The error, ready
/// to print, or empty.
QString prepararRegistros(const Tanda &tanda);

/// Records `plan` into every port of `tanda` and reports: each port's log lines (prefixed
/// "COM<n>: ", or in its file), progress bars on a terminal, and at the end one line of advice
/// per port or the summary object. Returns the exit status (Salida).
int grabarEnTodos(const sign::Plan &plan, const Tanda &tanda);

} // namespace cli
