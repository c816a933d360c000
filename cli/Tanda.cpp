/*
 * Runs one plan on several serial ports at once and reports how each run ended. grabarEnTodos
 * builds a Puerto for each port: its Grabador reports to an EstadoPuerto, which joins pieces of
 * output into whole lines and sends them to that port's log file, or to the screen with a "COMn: "
 * prefix when no log folder was given. Pantalla redraws one bar per port from lineaDeBarra on each
 * change. A QEventLoop runs until every Grabador has emitted terminada; an interruption only
 * cancels them. Afterwards salida picks the exit code, and each port is summed up as JSON or as
 * one line of advice. prepararRegistros checks the log folder beforehand.
 */
#include "cli/Tanda.h"

#include "cli/Entorno.h"
#include "cli/Interrupcion.h"
#include "cli/LineaDeOrden.h"
#include "cli/Pantalla.h"
#include "recording/core/Grabador.h"
#include "recording/core/Resultado.h"
#include "shared/core/Archivos.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <memory>

namespace cli
{

using recording::Avance;
using recording::Causa;
using recording::Desenlace;
using recording::Etapa;
using recording::Resultado;

namespace
{

// Port 3 becomes "COM3"; the same name is used for log files, screen prefixes and bars.
QString nombrePuerto(int numero)
{
    return QStringLiteral("COM%1").arg(numero);
}

// With registro "logs", port 3 gives "logs/COM3.log".
QString rutaRegistro(const Tanda &tanda, int numero)
{
    return QDir(tanda.registro).filePath(nombrePuerto(numero) + QStringLiteral(".log"));
}

// One per port in a batch; it owns the port's log file, its state and its recorder for the whole
// run.
struct Puerto {
    int numero = 0;
    std::unique_ptr<QFile> registro;
    QString falloRegistro; ///< why its log could not be written whole; empty when it was
    std::unique_ptr<EstadoPuerto> estado;
    // After the state it reports to: it goes first.
    std::unique_ptr<recording::Grabador> grabador;
    // Started just before grabar, so ms, taken when terminada arrives, also covers opening the
    // port.
    QElapsedTimer reloj;
    qint64 ms = 0;
};

// Gives each value the fixed token written into the JSON summary; a value outside the switch gives
// an empty string.
QString texto(Desenlace d)
{
    switch (d) {
    case Desenlace::SinErrores:
        return QStringLiteral("sin-errores");
    case Desenlace::ConErrores:
        return QStringLiteral("con-errores");
    case Desenlace::Detenida:
        return QStringLiteral("detenida");
    case Desenlace::Cancelada:
        return QStringLiteral("cancelada");
    }
    return {};
}

QString texto(Causa c)
{
    switch (c) {
    case Causa::Ninguna:
        return QStringLiteral("ninguna");
    case Causa::SinRespuesta:
        return QStringLiteral("sin-respuesta");
    case Causa::RespuestaInesperada:
        return QStringLiteral("respuesta-inesperada");
    case Causa::ModeloIncorrecto:
        return QStringLiteral("modelo-incorrecto");
    case Causa::InicioRechazado:
        return QStringLiteral("inicio-rechazado");
    case Causa::LineaPerdida:
        return QStringLiteral("linea-perdida");
    case Causa::PuertoOcupado:
        return QStringLiteral("puerto-ocupado");
    case Causa::SinPermiso:
        return QStringLiteral("sin-permiso");
    case Causa::PuertoInexistente:
        return QStringLiteral("puerto-inexistente");
    case Causa::PuertoNoSirve:
        return QStringLiteral("puerto-no-sirve");
    }
    return {};
}

QString texto(Etapa e)
{
    switch (e) {
    case Etapa::Apertura:
        return QStringLiteral("apertura");
    case Etapa::Atencion:
        return QStringLiteral("atencion");
    case Etapa::Modelo:
        return QStringLiteral("modelo");
    case Etapa::Inicio:
        return QStringLiteral("inicio");
    case Etapa::Datos:
        return QStringLiteral("datos");
    case Etapa::Cierre:
        return QStringLiteral("cierre");
    }
    return {};
}

// The log's path and its error, which is empty when the log was written whole, are added only when
// logs were asked for.
QJsonObject resumen(const Puerto &p, const Tanda &tanda)
{
    QJsonObject o = resumenPuerto(p.estado->barra, p.ms, recording::EleccionPuerto::LineaDeOrdenes);
    if (!tanda.registro.isEmpty()) {
        o[QStringLiteral("registro")] = rutaRegistro(tanda, p.numero);
        o[QStringLiteral("errorRegistro")] = p.falloRegistro;
    }
    return o;
}

// A port that could not be opened, as opposed to a sign that failed on an open line.
bool sinAbrir(const Resultado &r)
{
    return r.desenlace == Desenlace::Detenida && r.etapa == Etapa::Apertura && r.enviados == 0;
}

// Exit code, by priority: an interruption comes first; Bien only if every port ended sinErrores;
// otherwise SinPuertos if every port failed to open, else Mal. Two ports, one fine and one never
// opened, give Mal. An empty list gives Bien.
int salida(const std::vector<std::unique_ptr<Puerto>> &puertos, bool interrumpida)
{
    if (interrumpida)
        return Interrumpida;
    bool todosBien = true;
    bool ningunoAbierto = true;
    for (const auto &p : puertos) {
        todosBien = todosBien && p->estado->barra.resultado.sinErrores();
        ningunoAbierto = ningunoAbierto && sinAbrir(p->estado->barra.resultado);
    }
    if (todosBien)
        return Bien;
    return ningunoAbierto ? SinPuertos : Mal;
}

} // namespace

// alLinea receives whole lines only; alCambio asks the screen to redraw.
EstadoPuerto::EstadoPuerto(std::function<void(const QString &)> alLinea,
                           std::function<void()> alCambio)
    : m_alLinea(std::move(alLinea)), m_alCambio(std::move(alCambio))
{
}

void EstadoPuerto::setProgreso(const QString &texto)
{
    barra.progreso = texto;
    m_alCambio();
}

// A line is whole once the next one begins (a paragraph's line gets its " OK." at its end), or
// when the recording ends.
bool EstadoPuerto::LogLine(const QString &texto, bool nuevaLinea)
{
    if (nuevaLinea || !m_hayLinea) {
        cerrarLinea();
        m_linea = texto;
        m_hayLinea = true;
    } else {
        // A piece without nuevaLinea joins the pending line, so "Paragraph 2..." followed by "
        // OK." is written as one line.
        m_linea += texto;
    }
    // Returns true in every case.
    return true;
}

void EstadoPuerto::setAvance(const Avance &a)
{
    barra.avance = a;
    m_alCambio();
}

void EstadoPuerto::terminar(const Resultado &r)
{
    // The pending line goes out first, so the last line reaches the log or screen before the
    // result and terminada are set and the redraw is asked for.
    cerrarLinea();
    barra.resultado = r;
    barra.terminada = true;
    m_alCambio();
}

void EstadoPuerto::cerrarLinea()
{
    // Sends the pending line even when its text is empty; nothing is sent when no line is pending.
    if (m_hayLinea)
        m_alLinea(m_linea);
    m_hayLinea = false;
    m_linea.clear();
}

// etapa is written only for a Detenida outcome and codigo only when it is 0 or more. total is the
// larger of the planned total and the bytes sent: a planned total of 0 with 512 bytes sent gives
// 512.
QJsonObject resumenPuerto(const EstadoDeBarra &barra, qint64 ms, recording::EleccionPuerto eleccion)
{
    const Resultado &r = barra.resultado;
    QJsonObject o;
    o[QStringLiteral("puerto")] = barra.puerto;
    o[QStringLiteral("dispositivo")] = r.dispositivo;
    o[QStringLiteral("desenlace")] = texto(r.desenlace);
    o[QStringLiteral("causa")] = texto(r.causa);
    if (r.desenlace == Desenlace::Detenida)
        o[QStringLiteral("etapa")] = texto(r.etapa);
    if (r.codigo >= 0)
        o[QStringLiteral("codigo")] = r.codigo;
    o[QStringLiteral("bytes")] = r.enviados;
    o[QStringLiteral("total")] = std::max(barra.avance.total, r.enviados);
    o[QStringLiteral("erroresComparacion")] = r.erroresComparacion;
    o[QStringLiteral("sinRespuesta")] = r.sinRespuesta;
    o[QStringLiteral("cerrada")] = r.cerrada;
    o[QStringLiteral("segundos")] = double(ms) / 1000.0;
    const recording::Consejo c = recording::consejo(r, eleccion);
    o[QStringLiteral("grabado")] = c.grabado;
    o[QStringLiteral("resumen")] = recording::textoResultado(r);
    o[QStringLiteral("consejo")] = c.texto;
    if (!r.detalle.isEmpty())
        o[QStringLiteral("detalle")] = r.detalle;
    if (!r.procesos.isEmpty())
        o[QStringLiteral("procesos")] = QJsonArray::fromStringList(r.procesos);
    return o;
}

QString lineaDeBarra(const EstadoDeBarra &estado, int ancho, bool color)
{
    const Avance &a = estado.avance;
    // total is at least 1 so the divisions below never divide by zero, and hechos stays within
    // 0..total. With total 2000, 500 sent and a bar 20 long: 5 '#' and 25%.
    const qint64 total = std::max<qint64>(a.total, 1);
    const qint64 hechos = std::clamp<qint64>(a.enviados, 0, total);
    const QString nombre = nombrePuerto(estado.puerto).leftJustified(5) + QLatin1Char(' ');
    // The port, a bar `largo` long and the percentage.
    const auto cabeza = [&](int largo) {
        const int llenos = int(hechos * largo / total);
        return nombre + QLatin1Char('[') + QString(llenos, QLatin1Char('#')) +
               QString(largo - llenos, QLatin1Char('.')) + QLatin1Char(']') +
               QStringLiteral("%1%").arg(a.total > 0 ? int(hechos * 100 / total) : 0, 4);
    };
    constexpr int LargoMinimo = 10;
    // The bar keeps about fifty characters for the words.
    const QString linea = cabeza(std::clamp(ancho - int(nombre.size()) - 2 - 50, LargoMinimo, 30));
    const QString bytes =
        a.total > 0 ? QLatin1Char(' ') + recording::textoAvance(a, estado.terminada) : QString();
    const auto cabe = [ancho](const QString &texto) { return texto.size() <= ancho; };

    // A finished port that failed shows its outcome, in red when color is on, after the first of
    // three ever shorter heads that fits: bar with bytes, bar alone, then the shortest bar.
    if (estado.terminada && !estado.resultado.sinErrores()) {
        const QString desenlace = recording::textoResultado(estado.resultado);
        const QString separador = QStringLiteral("  ");
        const auto rojo = [color](const QString &texto) {
            return color ? QStringLiteral("\x1b[31m") + texto + QStringLiteral("\x1b[0m") : texto;
        };
        for (const QString &antes : {linea + bytes, linea, cabeza(LargoMinimo)}) {
            if (cabe(antes + separador + desenlace))
                return antes + separador + rojo(desenlace);
        }
        // The port and its outcome.
        const qsizetype sitio = ancho - nombre.size();
        if (sitio <= 0)
            return nombre.left(ancho);
        return nombre + rojo(desenlace.size() <= sitio ? desenlace
                                                       : desenlace.left(sitio - 1) + QChar(0x2026));
    }
    // The progress text is dropped first, then the bytes, and at last the bar line is cut to the
    // width.
    const QString conProgreso =
        estado.progreso.isEmpty() ? QString() : QStringLiteral("  ") + estado.progreso;
    if (cabe(linea + bytes + conProgreso))
        return linea + bytes + conProgreso;
    if (cabe(linea + bytes))
        return linea + bytes;
    return linea.left(ancho);
}

// Returns an error message, or an empty string when logs are off or every log can be written. Each
// port's log is opened for append as a test, so existing content stays; the first port that fails
// stops the check.
QString prepararRegistros(const Tanda &tanda)
{
    if (tanda.registro.isEmpty())
        return {};
    const QString carpeta = QDir::toNativeSeparators(tanda.registro);
    if (QFileInfo(tanda.registro).exists() && !QFileInfo(tanda.registro).isDir())
        return QStringLiteral("--registro: \"%1\" no es una carpeta.").arg(carpeta);
    if (!QDir().mkpath(tanda.registro))
        return QStringLiteral("--registro: no se pudo crear la carpeta \"%1\".").arg(carpeta);
    for (int n : tanda.puertos) {
        const QString ruta = rutaRegistro(tanda, n);
        const shared::FalloEscritura permiso = shared::permisoEscritura(ruta);
        QFile archivo(ruta);
        if (permiso != shared::FalloEscritura::Ninguno ||
            !archivo.open(QIODevice::WriteOnly | QIODevice::Append)) {
            const QString motivo = permiso != shared::FalloEscritura::Ninguno
                                       ? shared::motivoEscritura(permiso)
                                       : QString();
            return QStringLiteral("No se puede escribir el registro \"%1\"")
                       .arg(QDir::toNativeSeparators(ruta)) +
                   shared::conMotivo(motivo);
        }
    }
    return {};
}

int grabarEnTodos(const sign::Plan &plan, const Tanda &tanda)
{
    Pantalla pantalla(tanda.json);
    std::vector<std::unique_ptr<Puerto>> puertos;
    // Written first into each log, so runs appended to the same file can be told apart by command,
    // description and local time.
    const QString cabecera =
        QStringLiteral("--- cartel %1 %2, %3 ---")
            .arg(tanda.orden, tanda.descripcion,
                 QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    for (int n : tanda.puertos) {
        auto p = std::make_unique<Puerto>();
        p->numero = n;
        std::function<void(const QString &)> alLinea;
        if (!tanda.registro.isEmpty()) {
            p->registro = std::make_unique<QFile>(rutaRegistro(tanda, n));
            Puerto *puerto = p.get();
            // A log that cannot be written (a full disk) is said at the end; the recording
            // goes on, and the log is written no more.
            alLinea = [puerto](const QString &linea) {
                QFile *archivo = puerto->registro.get();
                if (!archivo->isOpen())
                    return;
                // errno is cleared so motivoDeFalla sees only what this write or flush set.
                errno = 0;
                if (archivo->write((linea + QLatin1Char('\n')).toUtf8()) < 0 || !archivo->flush()) {
                    puerto->falloRegistro = shared::motivoDeFalla(*archivo, errno);
                    archivo->close();
                }
            };
            errno = 0;
            // A log that cannot be opened does not stop the recording: its reason is kept, and
            // alLinea returns at once for every line.
            if (p->registro->open(QIODevice::WriteOnly | QIODevice::Append))
                alLinea(cabecera);
            else
                p->falloRegistro = shared::motivoDeFalla(*p->registro, errno);
        } else {
            const QString prefijo = nombrePuerto(n) + QStringLiteral(": ");
            // pantalla is captured by reference; puertos is declared after it and so is destroyed
            // first, together with every callback that uses it.
            alLinea = [&pantalla, prefijo](const QString &linea) {
                pantalla.linea(prefijo + linea);
            };
        }
        p->estado = std::make_unique<EstadoPuerto>(alLinea, [&pantalla] { pantalla.cambio(); });
        p->estado->barra.puerto = n;
        // Each port gets its own recorder on the working folder, with the durations from the
        // environment, reporting to its own state.
        p->grabador = std::make_unique<recording::Grabador>(tanda.carpeta);
        p->grabador->setDuraciones(entorno().duraciones);
        p->grabador->mostrarEn(*p->estado);
        puertos.push_back(std::move(p));
    }
    // One bar line per port, in the order the ports were given.
    pantalla.setBarras([&puertos](int ancho, bool color) {
        QStringList lineas;
        for (const auto &p : puertos)
            lineas << lineaDeBarra(p->estado->barra, ancho, color);
        return lineas;
    });

    QEventLoop bucle;
    // Counts the recordings not yet finished; the loop quits when it reaches zero.
    int pendientes = int(puertos.size());
    bool interrumpida = false;
    Interrupcion interrupcion;
    // Only marks the interruption and cancels each recorder; the loop keeps running until every
    // one has emitted terminada.
    QObject::connect(&interrupcion, &Interrupcion::recibida, &bucle, [&] {
        interrumpida = true;
        for (const auto &p : puertos)
            p->grabador->cancelar();
    });
    for (const auto &p : puertos) {
        Puerto *puerto = p.get();
        QObject::connect(puerto->grabador.get(), &recording::Grabador::terminada, &bucle,
                         [&, puerto] {
                             puerto->ms = puerto->reloj.elapsed();
                             if (--pendientes == 0)
                                 bucle.quit();
                         });
    }
    // Every port is opened as its recording starts; the recordings then run side by side.
    for (const auto &p : puertos) {
        p->reloj.start();
        p->grabador->grabar(plan, QString::number(p->numero));
    }
    pantalla.cambio();
    // exec() is entered only while some recording is still pending; with none, nothing would call
    // quit().
    if (pendientes > 0)
        bucle.exec();
    // The screen is closed before any final message is written, so bars and messages do not mix.
    pantalla.terminar();

    const int estado = salida(puertos, interrumpida);
    for (const auto &p : puertos) {
        // Log failures are told only now, one error per port, since the recording went on despite
        // them.
        if (!p->falloRegistro.isEmpty())
            error(QStringLiteral("No se pudo escribir el registro \"%1\"")
                      .arg(QDir::toNativeSeparators(rutaRegistro(tanda, p->numero))) +
                  shared::conMotivo(p->falloRegistro));
    }
    // With json, one indented document holds the exit code, the interruption flag and every port's
    // summary; otherwise each port gets one line of advice.
    if (tanda.json) {
        QJsonArray lista;
        for (const auto &p : puertos)
            lista << resumen(*p, tanda);
        QJsonObject o;
        o[QStringLiteral("orden")] = tanda.orden;
        o[QStringLiteral("descripcion")] = tanda.descripcion;
        o[QStringLiteral("estado")] = estado;
        o[QStringLiteral("interrumpida")] = interrumpida;
        o[QStringLiteral("puertos")] = lista;
        escribir(entorno().salida,
                 QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented)));
    } else {
        for (const auto &p : puertos)
            escribir(entorno().salida,
                     nombrePuerto(p->numero) + QStringLiteral(": ") +
                         recording::consejo(p->estado->barra.resultado,
                                            recording::EleccionPuerto::LineaDeOrdenes)
                             .texto +
                         QLatin1Char('\n'));
    }
    // The interruption note goes to the error stream, after the results.
    if (interrumpida)
        escribir(entorno().errores, QStringLiteral("cartel: grabación interrumpida.\n"));
    return estado;
}

} // namespace cli
