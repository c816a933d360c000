// Measures the recorder against the virtual sign with the line speed emulated (every byte and
// its answer take 10 bits each at 9600 baud), with the recorder's real waits. Prints figures;
// judges none.
//  - A message that fills the sign (2046 column units), recorded without a window and with
//    the status window: the time taken against what the wire alone needs, the CPU used, and
//    the host's turnaround, from an answer's arrival to the next byte written (median, 99th
//    percentile, and its share of the recording's time), twice: as the recorder sees it (from
//    its port's notice to its write) and as the sign sees it (from its answer leaving to the
//    next byte arriving: the same, plus the pseudo-terminal both ways, the event loop's delay
//    in noticing and the sign's own waking, as it sleeps between bytes). The sign's own delay,
//    the wire's time it emulates, is apart from both.
//  - With the status window, the floor it is measured against: the same bytes sent by a
//    minimal host (anfitrion_minimo: a blocking write and read per byte, no event loop) into
//    the same kind of sign, before and after the recording; then what the window's recording
//    takes over that floor, per byte at the median and as a share of the recording's time.
//    The signs then run on a processor of their own, apart from the hosts, as a real sign is
//    apart from the computer: otherwise a wake-up on the same processor or on another, as the
//    system happens to place them, changes the turnaround more than the host does.
//  - One answer that never comes: how long it is awaited (0.9 to 1 s) and the CPU used.
//  - The virtual sign alone: 200 exchanges and a burst of 50 bytes, against the wire's time.
//   banco_grabacion CARTEL_VIRTUAL             without a window (a QtCore program, as a
//                                              command-line recorder is), then the rest
//   banco_grabacion CARTEL_VIRTUAL --ventana   the status window drawn offscreen, against the
//                                              floor
//   banco_grabacion CARTEL_VIRTUAL --xvfb      the status window on a real X server (its own
//                                              Xvfb on a free display, stopped at the end),
//                                              against the floor
//   banco_grabacion CARTEL_VIRTUAL --fallas    the line's faults by stage: what the user is
//                                              told and when the window comes back

#include "bench/Cifras.h"
#include "message/core/Planes.h"
#include "message/core/mdlArchivos.h"
#include "recording/core/Grabador.h"
#include "recording/forms/frmGraba.h"
#include "sign/core/Lenguaje.h"
#include "tests/support/PseudoTerminal.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{

using banco::percentil;

constexpr double SegundosPorIntercambio = 2.0 * 10 / 9600;

double cpuSegundos()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double cpuHijosSegundos()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

[[noreturn]] void fallar(const char *que)
{
    std::fprintf(stderr, "banco_grabacion: %s\n", que);
    std::exit(1);
}

// With the floor: the processor the signs run on, the last one this program may use, apart
// from the hosts (this program, the minimal host) on the others, as a sign is apart from the
// computer that records it; -1 on a single processor.
int cpuDelCartel = -1;

void separarProcesadores()
{
    cpu_set_t permitidos;
    CPU_ZERO(&permitidos);
    if (sched_getaffinity(0, sizeof permitidos, &permitidos) != 0 || CPU_COUNT(&permitidos) < 2)
        return;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &permitidos))
            cpuDelCartel = c;
    CPU_CLR(cpuDelCartel, &permitidos);
    sched_setaffinity(0, sizeof permitidos, &permitidos);
}

// The virtual sign on COM `puerto` of `carpeta`, at line speed, with no window.
class Cartel
{
public:
    Cartel(const QString &programa, const QString &carpeta, int puerto,
           const QStringList &opciones = {})
        : m_tiempos(QDir(carpeta).filePath(QStringLiteral("tiempos-%1.txt").arg(puerto)))
    {
        m_proceso.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (cpuDelCartel >= 0) {
            m_proceso.setChildProcessModifier([] {
                cpu_set_t solo;
                CPU_ZERO(&solo);
                CPU_SET(cpuDelCartel, &solo);
                sched_setaffinity(0, sizeof solo, &solo);
            });
        }
        m_proceso.start(programa,
                        QStringList{QStringLiteral("--carpeta"), carpeta,
                                    QStringLiteral("--puerto"), QString::number(puerto),
                                    QStringLiteral("--velocidad"), QStringLiteral("--tiempos"),
                                    m_tiempos, QStringLiteral("--sin-ventana")} +
                            opciones);
        QByteArray salida;
        while (!salida.contains('\n') && m_proceso.waitForReadyRead(10000))
            salida += m_proceso.readAllStandardOutput();
        const auto m = QRegularExpression(QStringLiteral("listo en COM\\d+ \\((\\S+)\\)"))
                           .match(QString::fromUtf8(salida));
        if (!m.hasMatch())
            fallar("el cartel virtual no arrancó");
        dispositivo = m.captured(1);
    }
    ~Cartel() { detener(); }
    void detener()
    {
        m_proceso.terminate();
        m_proceso.waitForFinished(5000);
    }
    /// After detener(): for every byte received, when it arrived and when its answer left.
    std::vector<std::pair<qint64, qint64>> tiempos() const
    {
        std::vector<std::pair<qint64, qint64>> lista;
        QFile archivo(m_tiempos);
        if (!archivo.open(QIODevice::ReadOnly))
            return lista;
        for (const QByteArray &linea : archivo.readAll().split('\n')) {
            const QList<QByteArray> campos = linea.split(' ');
            if (campos.size() == 2)
                lista.emplace_back(campos[0].toLongLong(), campos[1].toLongLong());
        }
        return lista;
    }
    QString dispositivo;

private:
    QString m_tiempos;
    QProcess m_proceso;
};

// What the status window would be told, kept only to find the moment the data start.
struct Reloj {
    QElapsedTimer reloj;
    double cpu = 0;
    bool corriendo = false;
    void arrancar()
    {
        reloj.start();
        cpu = cpuSegundos();
        corriendo = true;
    }
};

struct Figuras {
    double segundos = 0, cpu = 0;
    std::vector<double> vueltasMs;       ///< as the recorder sees them
    std::vector<double> vueltasCartelMs; ///< as the sign sees them
    std::vector<double> demoraCartelMs;  ///< the sign's own delay before each answer
    bool bien = false;
};

// From the sign's moments: every gap between an answer leaving and the next byte arriving,
// within the recording's data (the settling pauses of the start, of half a second, are not
// the host's turnaround), and the sign's own delay.
void vueltasDelCartel(const std::vector<std::pair<qint64, qint64>> &t, Figuras &f)
{
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        if (t[i].second < 0)
            continue;
        f.demoraCartelMs.push_back(double(t[i].second - t[i].first) / 1e6);
        const double hueco = double(t[i + 1].first - t[i].second) / 1e6;
        if (hueco < 50)
            f.vueltasCartelMs.push_back(hueco);
    }
}

// Records `plan` on COM `puerto`; the times count from the start handshake to the end, leaving
// out the recognition's fixed settling pauses.
Figuras grabar(const QString &carpeta, Cartel &cartel, const QString &puerto,
               const sign::Plan &plan, recording::frmGraba *ventana)
{
    recording::Grabador grabador(carpeta);
    if (ventana)
        grabador.mostrarEn(*ventana);
    QList<qint64> vueltas;
    Reloj reloj;
    QObject::connect(&grabador, &recording::Grabador::linea, [&](const QString &texto) {
        if (texto == QStringLiteral("Comenzando grabación...")) {
            vueltas.clear();
            grabador.medirVueltas(&vueltas);
            reloj.arrancar();
        }
    });
    Figuras f;
    QObject::connect(&grabador, &recording::Grabador::progreso, [&](const QString &texto) {
        if (texto == QStringLiteral("Grabación finalizada.") && reloj.corriendo) {
            f.segundos = double(reloj.reloj.nsecsElapsed()) / 1e9;
            f.cpu = cpuSegundos() - reloj.cpu;
        }
    });
    const recording::Resultado r = grabador.grabarYEsperar(plan, puerto);
    f.bien = r.sinErrores();
    for (const qint64 ns : vueltas)
        f.vueltasMs.push_back(double(ns) / 1e6);
    cartel.detener();
    vueltasDelCartel(cartel.tiempos(), f);
    return f;
}

double suma(const std::vector<double> &v)
{
    double total = 0;
    for (const double x : v)
        total += x;
    return total;
}

void vuelta(const char *como, const std::vector<double> &ms, double segundos)
{
    std::printf("  %s: mediana %.4f ms, p99 %.4f ms, máx %.3f ms, %.2f %% del tiempo (%zu)\n", como,
                percentil(ms, 0.5), percentil(ms, 0.99),
                ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()),
                100 * suma(ms) / 1000 / segundos, ms.size());
}

void informar(const char *como, const Figuras &f, qsizetype intercambios,
              const char *anfitrion = "el grabador (aviso del puerto -> byte siguiente)")
{
    const double cable = double(intercambios) * SegundosPorIntercambio;
    std::printf("%s: %s; %.3f s, el cable %.3f s, razón %.4f; CPU %.1f %%\n", como,
                f.bien ? "sin errores" : "CON ERRORES", f.segundos, cable, f.segundos / cable,
                100 * f.cpu / f.segundos);
    vuelta(qPrintable(
               QStringLiteral("vuelta del anfitrión según %1").arg(QString::fromUtf8(anfitrion))),
           f.vueltasMs, f.segundos);
    vuelta("según el cartel (su respuesta sale -> llega el byte siguiente)", f.vueltasCartelMs,
           f.segundos);
    std::printf("  demora del propio cartel (el cable que emula): mediana %.3f ms\n",
                percentil(f.demoraCartelMs, 0.5));
    std::fflush(stdout);
}

// The floor: `bytes` sent by the minimal host (built beside this program) into a new sign on
// COM `puerto`, its time counted from byte 2, the start handshake, as a recording's is.
Figuras piso(const QString &programa, const QString &carpeta, int puerto, const QByteArray &bytes)
{
    const QDir dir(carpeta);
    const QString archivoBytes = dir.filePath(QStringLiteral("bytes.bin"));
    const QString archivoVueltas = dir.filePath(QStringLiteral("vueltas-%1.txt").arg(puerto));
    QFile archivo(archivoBytes);
    if (!archivo.open(QIODevice::WriteOnly) || archivo.write(bytes) != bytes.size())
        fallar("no se escribieron los bytes del anfitrión mínimo");
    archivo.close();

    Cartel cartel(programa, carpeta, puerto);
    QProcess anfitrion;
    anfitrion.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const double cpu0 = cpuHijosSegundos();
    anfitrion.start(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("anfitrion_minimo")),
        {dir.filePath(QStringLiteral("puertos/COM%1").arg(puerto)), archivoBytes,
         QStringLiteral("--desde"), QStringLiteral("2"), QStringLiteral("--vueltas"),
         archivoVueltas});
    if (!anfitrion.waitForFinished(60000) || anfitrion.exitStatus() != QProcess::NormalExit ||
        anfitrion.exitCode() != 0)
        fallar("el anfitrión mínimo no terminó bien");
    Figuras f;
    f.cpu = cpuHijosSegundos() - cpu0;
    const QString salida = QString::fromUtf8(anfitrion.readAllStandardOutput());
    const auto m =
        QRegularExpression(QStringLiteral("bytes (\\d+), respuestas (\\d+), total ([\\d.]+) s"))
            .match(salida);
    if (!m.hasMatch())
        fallar("el anfitrión mínimo no dio sus cifras");
    f.bien = m.captured(1) == m.captured(2);
    f.segundos = m.captured(3).toDouble();
    QFile vueltas(archivoVueltas);
    if (vueltas.open(QIODevice::ReadOnly)) {
        for (const QByteArray &linea : vueltas.readAll().split('\n'))
            if (!linea.isEmpty())
                f.vueltasMs.push_back(linea.toDouble() / 1e6);
    }
    cartel.detener();
    vueltasDelCartel(cartel.tiempos(), f);
    return f;
}

// What a recording takes over the floor, as the sign sees the turnaround (the same instrument
// for both): per byte at the median, and over the whole recording. Gives the median per byte.
double comparar(const char *que, const Figuras &grabacion, const Figuras &antes,
                const Figuras &despues)
{
    std::vector<double> pisos = antes.vueltasCartelMs;
    pisos.insert(pisos.end(), despues.vueltasCartelMs.begin(), despues.vueltasCartelMs.end());
    const double mediana = percentil(grabacion.vueltasCartelMs, 0.5);
    const double medianaPiso = percentil(pisos, 0.5);
    const double porByte = mediana - medianaPiso;
    const double bytes = double(grabacion.vueltasCartelMs.size());
    const double total = suma(grabacion.vueltasCartelMs) -
                         (suma(antes.vueltasCartelMs) + suma(despues.vueltasCartelMs)) / 2;
    std::printf("%s agrega %.4f ms por byte en la mediana, %.2f %% del tiempo de la grabación; en "
                "total %.1f ms, %.2f %%\n",
                que, porByte, 100 * porByte * bytes / 1000 / grabacion.segundos, total,
                100 * total / 1000 / grabacion.segundos);
    std::fflush(stdout);
    return mediana;
}

// The X server of --xvfb: Xvfb on a free display, local connections only, stopped at exit.
pid_t xvfb = -1;

void detenerXvfb()
{
    if (xvfb <= 0)
        return;
    ::kill(xvfb, SIGTERM);
    ::waitpid(xvfb, nullptr, 0);
    xvfb = -1;
}

// Starts it and returns its display (":N").
QByteArray arrancarXvfb()
{
    int tubo[2];
    if (::pipe(tubo) != 0)
        fallar("no se pudo arrancar Xvfb");
    const pid_t pid = ::fork();
    if (pid < 0)
        fallar("no se pudo arrancar Xvfb");
    if (pid == 0) {
        ::close(tubo[0]);
        const int nulo = ::open("/dev/null", O_WRONLY);
        ::dup2(nulo, STDOUT_FILENO);
        ::dup2(nulo, STDERR_FILENO);
        const std::string fd = std::to_string(tubo[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                 "1280x1024x24", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(tubo[1]);
    xvfb = pid;
    std::atexit(detenerXvfb);
    // It writes the display's number once it listens.
    QByteArray numero;
    pollfd p{tubo[0], POLLIN, 0};
    char c = 0;
    while (::poll(&p, 1, 20000) == 1 && ::read(tubo[0], &c, 1) == 1 && c != '\n')
        numero += c;
    ::close(tubo[0]);
    if (numero.isEmpty())
        fallar("Xvfb no arrancó (¿está instalado el paquete xvfb?)");
    return ':' + numero;
}

// One exchange left unanswered, with the recorder's own waits.
void tiempoDeEspera(const QString &carpeta)
{
    // A pseudo-terminal that never answers.
    const PseudoTerminal mudo(QDir(carpeta).filePath(QStringLiteral("puertos/COM9")));
    if (!mudo.ok())
        fallar("no hay pseudoterminal");
    recording::Grabador g(carpeta);
    g.MSComm1.CommPort = 9;
    if (!g.MSComm1.setPortOpen(true))
        fallar("no se abrió el pseudoterminal");
    const auto intercambio = [&g]() -> recording::Tarea<int> {
        co_return co_await g.SendAndRead(5);
    };
    std::vector<double> ms, cpu;
    for (int k = 0; k < 3; ++k) {
        auto tarea = intercambio();
        QElapsedTimer reloj;
        const double cpu0 = cpuSegundos();
        reloj.start();
        tarea.empezar();
        while (!tarea.terminada())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ms.push_back(double(reloj.nsecsElapsed()) / 1e6);
        cpu.push_back((cpuSegundos() - cpu0) * 1000);
    }
    g.MSComm1.setPortOpen(false);
    std::printf("respuesta que no llega: esperada %.0f, %.0f y %.0f ms (de 900 a 1000); CPU "
                "%.1f ms la que más\n",
                ms[0], ms[1], ms[2], *std::max_element(cpu.begin(), cpu.end()));
}

// The virtual sign alone, through the test's own end of its line.
void cartelSolo(const QString &programa, const QString &carpeta)
{
    Cartel cartel(programa, carpeta, 8);
    const int fd =
        ::open(QFile::encodeName(cartel.dispositivo).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios modo{};
    if (fd < 0 || tcgetattr(fd, &modo) != 0)
        fallar("no se abre la línea del cartel virtual");
    cfmakeraw(&modo);
    tcsetattr(fd, TCSANOW, &modo);
    const auto recibir = [fd] {
        pollfd p{fd, POLLIN, 0};
        unsigned char b = 0;
        return ::poll(&p, 1, 2000) == 1 && ::read(fd, &b, 1) == 1 ? int(b) : -1;
    };
    constexpr int Intercambios = 200, Rafaga = 50;
    QElapsedTimer reloj;
    reloj.start();
    for (int i = 0; i < Intercambios; ++i) {
        const char b = char(1 + i % 127);
        if (::write(fd, &b, 1) != 1 || recibir() != 1 + i % 127)
            fallar("el cartel virtual no devolvió el eco");
    }
    const double uno = double(reloj.nsecsElapsed()) / 1e9;
    const QByteArray rafaga(Rafaga, char(65));
    reloj.restart();
    if (::write(fd, rafaga.constData(), Rafaga) != Rafaga)
        fallar("no se envió la ráfaga");
    for (int i = 0; i < Rafaga; ++i)
        if (recibir() != 65)
            fallar("la ráfaga no volvió entera");
    const double rafagaS = double(reloj.nsecsElapsed()) / 1e9;
    ::close(fd);
    std::printf("cartel virtual solo: %d intercambios uno a uno, razón con el cable %.3f; una "
                "ráfaga de %d bytes, razón %.3f (ninguna debe bajar de 1)\n",
                Intercambios, uno / (Intercambios * SegundosPorIntercambio), Rafaga,
                rafagaS / (Rafaga * SegundosPorIntercambio));
}

} // namespace

// The faults of the line, by stage, with the recorder's own waits: what the user is told and how
// long the recording takes to give the window back. One paragraph "M": bytes 1-4 recognition
// and start, 5-10 the data, 11-13 the closing.
void fallas(const QString &programa, const QString &carpeta, const QString &fuente)
{
    struct Falla {
        const char *nombre;
        const char *etapa;
        QStringList opciones;
    };
    const auto o = [](std::initializer_list<const char *> lista) {
        QStringList l;
        for (const char *x : lista)
            l << QString::fromLatin1(x);
        return l;
    };
    const QList<Falla> tabla = {
        {"ninguna", "-", {}},
        {"cartel apagado", "atención", o({"--mudo-desde", "1"})},
        {"otro modelo", "modelo", o({"--modelo", "77"})},
        {"modelo sin respuesta", "modelo", o({"--sin-respuesta", "2"})},
        {"inicio rechazado", "inicio", o({"--rechazar-inicio"})},
        {"inicio sin respuesta", "inicio", o({"--sin-respuesta", "4"})},
        {"eco erróneo", "datos", o({"--eco-erroneo", "6"})},
        {"se calla en los datos", "datos", o({"--mudo-desde", "6"})},
        {"línea cortada", "datos", o({"--cortar-en", "6"})},
        {"línea caída y vuelta", "datos", o({"--caida-en", "6", "--vuelve-tras", "500"})},
        {"respuestas tardías (1,5 s)", "todas", o({"--demora", "1500"})},
        {"respuestas tardías (0,5 s)", "todas", o({"--demora", "500"})},
        {"ruido (1 de 4)", "todas", o({"--ruido", "4", "--semilla", "3"})},
        {"cierre sin respuesta", "cierre", o({"--sin-respuesta", "11"})},
        {"cierre con otra respuesta", "cierre", o({"--eco-erroneo", "12"})},
    };
    const sign::Plan plan = message::planParcial(QStringLiteral("M"), {}, fuente, 1, 1);
    std::printf("fallas de la línea (tiempos del grabador: tic de 100 ms, respuesta 1 s):\n");
    int puerto = 10;
    for (const Falla &falla : tabla) {
        Cartel cartel(programa, carpeta, puerto, falla.opciones);
        recording::Grabador grabador(carpeta);
        QElapsedTimer reloj;
        reloj.start();
        const recording::Resultado r = grabador.grabarYEsperar(plan, QString::number(puerto));
        std::printf("  %-26s %-9s %6.2f s  %s\n", falla.nombre, falla.etapa,
                    double(reloj.nsecsElapsed()) / 1e9, qPrintable(recording::textoResultado(r)));
        ++puerto;
    }
}

int main(int argc, char **argv)
{
    const QByteArray modo = argc == 3 ? QByteArray(argv[2]) : QByteArray();
    const bool enXvfb = modo == "--xvfb";
    const bool conVentana = modo == "--ventana" || enXvfb;
    const bool conFallas = modo == "--fallas";
    if (argc != 2 && !conVentana && !conFallas)
        fallar("uso: banco_grabacion CARTEL_VIRTUAL [--ventana | --xvfb | --fallas]");
    QByteArray pantalla;
    if (enXvfb) {
        pantalla = arrancarXvfb();
        qputenv("DISPLAY", pantalla);
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Xvfb, started before, goes wherever the system places it, as a desktop's X server does.
    if (conVentana)
        separarProcesadores();
    std::unique_ptr<QCoreApplication> app;
    if (conVentana)
        app = std::make_unique<QApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    const QString programa = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir dir;
    QDir work(dir.path());
    work.mkpath(QStringLiteral("tipografias"));
    work.mkpath(QStringLiteral("puertos"));
    const QString fontPath = work.filePath(QStringLiteral("tipografias/banco.ffg"));

    // A 5-column glyph: with separation 1 it takes 6 units; 340 of them, a blink, four spaces
    // of one column and the paragraph end fill the sign exactly.
    QByteArray record(24, '\0');
    record[0] = 1;
    record[2] = 'M';
    const qint16 columns[5] = {127, 2, 4, 2, 127};
    for (int c = 0; c < 5; ++c) {
        record[3 + 2 * c] = char(columns[c] & 0xFF);
        record[4 + 2 * c] = char(columns[c] >> 8);
    }
    QFile font(fontPath);
    if (!font.open(QIODevice::WriteOnly) || font.write(record) != record.size())
        fallar("no se pudo escribir la fuente");
    font.close();
    message::Mensaje mensaje;
    mensaje.spaceColumns = 1;
    message::ParagraphRecord p = message::nuevoParrafo(1);
    p.text = QString(340, QLatin1Char('M')) + QStringLiteral("<0>    ");
    p.fontFile = QStringLiteral("banco.ffg");
    p.columnCount = message::mdlArchivos::ContarColumnas(p.text, fontPath, 1, mensaje.spaceColumns);
    mensaje.paragraphs = {p};
    const int unidades = message::CapacidadOcupada(mensaje.paragraphs, mensaje.joined);
    const sign::Plan plan =
        message::planTotal(mensaje, work.filePath(QStringLiteral("tipografias")));
    // Start and data and closing: every exchange after the recognition.
    const qsizetype intercambios = 2 + plan.bytes.size() + 3;
    std::printf("mensaje: %d unidades de columna de %d, %lld bytes de datos\n", unidades,
                message::SignCapacity, static_cast<long long>(plan.bytes.size()));

    if (conFallas) {
        fallas(programa, dir.path(), fontPath);
        return 0;
    }
    if (conVentana) {
        // The recorder's very bytes: recognition, start, the plan, the closing.
        QByteArray bytes;
        for (const quint8 b : {sign::byte::Attention, sign::byte::ModelQuery, sign::byte::Attention,
                               sign::byte::Start})
            bytes += char(b);
        bytes += plan.bytes;
        for (const quint8 b : sign::byte::Closing)
            bytes += char(b);
        const char *anfitrion = "él mismo (llega la respuesta -> byte siguiente)";
        const Figuras antes = piso(programa, dir.path(), 3, bytes);
        informar("piso, antes (anfitrión mínimo)", antes, intercambios, anfitrion);
        // The recorder on its own, then with its window, in the same program on the same
        // platform: what the window adds is the difference between the two.
        Figuras sinEsta;
        {
            Cartel cartel(programa, dir.path(), 5);
            sinEsta = grabar(dir.path(), cartel, QStringLiteral("5"), plan, nullptr);
        }
        informar("el grabador sin ventana", sinEsta, intercambios);
        Figuras conEsta;
        {
            Cartel cartel(programa, dir.path(), 2);
            auto ventana = std::make_unique<recording::frmGraba>(nullptr);
            conEsta = grabar(dir.path(), cartel, QStringLiteral("2"), plan, ventana.get());
        }
        const QString como =
            QStringLiteral("con la ventana de grabación (%1)")
                .arg(enXvfb ? QStringLiteral("xcb en Xvfb %1").arg(QString::fromLatin1(pantalla))
                            : QStringLiteral("offscreen"));
        informar(qPrintable(como), conEsta, intercambios);
        const Figuras despues = piso(programa, dir.path(), 4, bytes);
        informar("piso, después (anfitrión mínimo)", despues, intercambios, anfitrion);
        std::printf("piso (anfitrión mínimo, antes y después): mediana %.4f ms por vuelta según "
                    "el cartel\n",
                    percentil(
                        [&] {
                            std::vector<double> v = antes.vueltasCartelMs;
                            v.insert(v.end(), despues.vueltasCartelMs.begin(),
                                     despues.vueltasCartelMs.end());
                            return v;
                        }(),
                        0.5));
        const double solo = comparar("el grabador sin ventana", sinEsta, antes, despues);
        const double conVentanaMs = comparar("con la ventana", conEsta, antes, despues);
        const double porByte = conVentanaMs - solo;
        std::printf("la ventana agrega al grabador %.4f ms por byte en la mediana, %.2f %% del "
                    "tiempo de la grabación\n",
                    porByte,
                    100 * porByte * double(conEsta.vueltasCartelMs.size()) / 1000 /
                        conEsta.segundos);
        return 0;
    }
    {
        Cartel cartel(programa, dir.path(), 1);
        informar("sin ventana", grabar(dir.path(), cartel, QStringLiteral("1"), plan, nullptr),
                 intercambios);
    }
    tiempoDeEspera(dir.path());
    cartelSolo(programa, dir.path());
    return 0;
}
