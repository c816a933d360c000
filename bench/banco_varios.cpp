// Measures the command line recording one message into several signs at once: `cartel grabar`
// into 1, then 4, then 8 virtual signs (CartelVirtual at line speed, without a window, each on
// its own pseudo-terminal linked as puertos/COM<n>). The message fills the sign, counted as
// the composer counts it, in a shipped font. For each number of signs, the median of a few
// runs of: the wall time of `cartel` from its start to its exit, its CPU (user + system, from
// wait4), the CPU the signs used meanwhile (from the kernel's per-task run time), the line's
// own limit and the ratio to one sign. Every run checks that every sign holds the whole
// message, completed; a run that does not stops the benchmark. Prints figures; judges none.
//   banco_varios CARTEL CARTEL_VIRTUAL [--veces N] [--carteles K,K,...]
//     (by default 3 runs of 1, 4 and 8 signs)

#include "bench/Procesos.h"
#include "message/core/Planes.h"
#include "message/core/mdlArchivos.h"
#include "message/core/mdlParrafos.h"
#include "recording/core/Grabador.h"
#include "sign/core/Efectos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef DATOS_CARTEL
#error "DATOS_CARTEL names the build's folder of shipped files"
#endif

namespace
{

using banco::ahora;
using banco::Cartel;
using banco::Falla;
using banco::fallar;
using banco::mediana;
using banco::Proceso;

/// A byte and its answer on the wire: 10 bits each at 9600 baud.
constexpr double SegundosPorIntercambio = 2.0 * 10 / 9600;
const QString Fuente = QStringLiteral("estandar.ffg");

/// Whether the memory the sign wrote holds `datos`, from a completed recording.
bool guardo(const QString &memoria, const QByteArray &datos)
{
    QFile archivo(memoria);
    if (!archivo.open(QIODevice::ReadOnly))
        return false;
    const QJsonObject json = QJsonDocument::fromJson(archivo.readAll()).object();
    QByteArray recibidos;
    for (const QJsonValue &v : json.value(QStringLiteral("datos")).toArray())
        recibidos.append(char(v.toInt(-1)));
    return json.value(QStringLiteral("completa")).toBool() && recibidos == datos;
}

struct Vuelta {
    double pared = 0, cpuCartel = 0, cpuCarteles = 0;
};

/// One run: `k` signs started and ready, `cartel grabar` into all of them, the signs stopped
/// and their memories checked.
Vuelta vuelta(const QString &cartel, const QString &programaVirtual, const QString &carpeta,
              const QString &archivoMensaje, const QByteArray &datos, int k, double limite)
{
    std::vector<std::unique_ptr<Cartel>> carteles;
    QStringList argumentos{cartel, QStringLiteral("grabar"), archivoMensaje};
    for (int n = 1; n <= k; ++n) {
        carteles.push_back(std::make_unique<Cartel>(programaVirtual, carpeta, n));
        argumentos << QStringLiteral("--puerto") << QString::number(n);
    }
    argumentos << QStringLiteral("--carpeta") << carpeta;
    double cpu0 = 0;
    for (const auto &c : carteles)
        cpu0 += c->cpu();

    const QString salida = QDir(carpeta).filePath(QStringLiteral("salida-cartel.txt"));
    const double t0 = ahora();
    Proceso grabador(argumentos, carpeta, salida);
    // Ten times the line's limit, and never less than a minute: a stuck recording ends the
    // benchmark instead of holding it.
    const std::optional<int> estado = grabador.esperar(int(std::max(60.0, 10 * limite) * 1000));
    Vuelta v;
    v.pared = ahora() - t0;
    for (const auto &c : carteles)
        v.cpuCarteles += c->cpu();
    v.cpuCarteles -= cpu0;
    v.cpuCartel = grabador.cpuFinal();

    bool bien = estado && WIFEXITED(*estado) && WEXITSTATUS(*estado) == 0;
    QStringList sinMensaje;
    for (int n = 1; n <= k; ++n) {
        Cartel &c = *carteles[std::size_t(n - 1)];
        if (!c.detener() || !guardo(c.memoria, datos))
            sinMensaje << QStringLiteral("COM%1").arg(n);
    }
    if (!bien || !sinMensaje.isEmpty()) {
        QFile archivo(salida);
        const QByteArray texto = archivo.open(QIODevice::ReadOnly) ? archivo.readAll() : "";
        std::fprintf(stderr, "%s", texto.constData());
        fallar(QStringLiteral("la grabación en %1 carteles falló (%2%3)")
                   .arg(k)
                   .arg(!estado ? QStringLiteral("cartel no terminó")
                        : WIFEXITED(*estado)
                            ? QStringLiteral("cartel terminó con %1").arg(WEXITSTATUS(*estado))
                            : QStringLiteral("cartel terminó por una señal"),
                        sinMensaje.isEmpty() ? QString()
                                             : QStringLiteral("; sin el mensaje completo: ") +
                                                   sinMensaje.join(QStringLiteral(", "))));
    }
    return v;
}

int medir(int argc, char **argv)
{
    const char *uso = "uso: banco_varios CARTEL CARTEL_VIRTUAL [--veces N] [--carteles K,K,...]";
    if (argc < 3)
        fallar(QString::fromLatin1(uso));
    const QString cartel = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString programaVirtual = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    int veces = 3;
    std::vector<int> cuantos{1, 4, 8};
    for (int i = 3; i < argc; ++i) {
        const QByteArray opcion = argv[i];
        if (i + 1 >= argc)
            fallar(QString::fromLatin1(uso));
        const QString valor = QString::fromLocal8Bit(argv[++i]);
        bool ok = false;
        if (opcion == "--veces") {
            veces = valor.toInt(&ok);
            if (!ok || veces < 1)
                fallar(QStringLiteral("--veces debe ser un número desde 1, no «%1»").arg(valor));
        } else if (opcion == "--carteles") {
            cuantos.clear();
            for (const QString &k : valor.split(QLatin1Char(','))) {
                cuantos.push_back(k.toInt(&ok));
                if (!ok || cuantos.back() < 1 || cuantos.back() > 255)
                    fallar(QStringLiteral("--carteles lleva números de 1 a 255 separados por "
                                          "comas, no «%1»")
                               .arg(valor));
            }
        } else {
            fallar(QString::fromLatin1(uso));
        }
    }
    for (const QString &programa : {cartel, programaVirtual})
        if (!QFileInfo(programa).isExecutable())
            fallar(QStringLiteral("no hay un programa en %1").arg(programa));

    // The working folder: the shipped font, the message, the signs' links.
    QTemporaryDir temporal;
    if (!temporal.isValid())
        fallar(QStringLiteral("no se pudo crear una carpeta temporal"));
    const QDir carpeta(temporal.path());
    for (const char *sub : {"tipografias", "mensajes", "puertos"})
        carpeta.mkpath(QString::fromLatin1(sub));
    const QString tipografias = carpeta.filePath(QStringLiteral("tipografias"));
    const QString origen = QDir(QStringLiteral(DATOS_CARTEL "/tipografias")).filePath(Fuente);
    if (!QFile::copy(origen, QDir(tipografias).filePath(Fuente)))
        fallar(QStringLiteral("no se pudo copiar la fuente %1").arg(origen));

    const message::Mensaje mensaje = banco::mensajeLleno(tipografias, Fuente);
    const QString archivoMensaje = carpeta.filePath(QStringLiteral("mensajes/banco.fmg"));
    if (message::mdlArchivos::GuardarMensaje(archivoMensaje, mensaje) !=
        shared::FalloEscritura::Ninguno)
        fallar(QStringLiteral("no se pudo escribir el mensaje"));
    const sign::Plan plan = message::planTotal(mensaje, tipografias);
    const int unidades = message::CapacidadOcupada(mensaje.paragraphs, mensaje.joined);

    // The line's limit for one sign (each sign has its own line): every exchange on the wire,
    // recognition (195, 1), start (195, 2), the data and the closing (201, 210, 197), plus the
    // recorder's two settling pauses around the recognition.
    const qsizetype intercambios = 2 + 2 + plan.bytes.size() + 3;
    const recording::Duraciones duraciones;
    const double pausas = 2.0 * duraciones.SettleTicks * duraciones.TickMs / 1000;
    const double cable = double(intercambios) * SegundosPorIntercambio;
    const double limite = cable + pausas;
    std::printf("mensaje: %lld párrafos en %s, %d unidades de columna de %d, %lld bytes de "
                "datos\n",
                static_cast<long long>(mensaje.paragraphs.size()), qPrintable(Fuente), unidades,
                message::SignCapacity, static_cast<long long>(plan.bytes.size()));
    std::printf("límite de la línea, por cartel: %.3f s = %lld intercambios × 20/9600 s "
                "(%.3f s) + 2 pausas de %.1f s del grabador\n",
                limite, static_cast<long long>(intercambios), cable, pausas / 2);
    std::printf("cartel grabar MENSAJE --puerto 1 ... --puerto K, carteles virtuales con "
                "--velocidad; mediana de %d vuelta%s\n",
                veces, veces == 1 ? "" : "s");
    std::fflush(stdout);

    struct Fila {
        int k;
        double pared, cpuCartel, cpuCarteles;
    };
    std::vector<Fila> filas;
    for (const int k : cuantos) {
        std::vector<double> pared, cpuCartel, cpuCarteles;
        for (int r = 0; r < veces; ++r) {
            const Vuelta v = vuelta(cartel, programaVirtual, carpeta.path(), archivoMensaje,
                                    plan.bytes, k, limite);
            std::printf("  %d cartel%s, vuelta %d: %.3f s, CPU de cartel %.3f s, de los "
                        "carteles %.3f s\n",
                        k, k == 1 ? "" : "es", r + 1, v.pared, v.cpuCartel, v.cpuCarteles);
            std::fflush(stdout);
            pared.push_back(v.pared);
            cpuCartel.push_back(v.cpuCartel);
            cpuCarteles.push_back(v.cpuCarteles);
        }
        filas.push_back({k, mediana(pared), mediana(cpuCartel), mediana(cpuCarteles)});
    }

    const Fila &base = filas.front();
    std::printf("\ncarteles  tiempo    /límite  /%d cartel%s  CPU cartel        CPU carteles "
                "(por cartel)\n",
                base.k, base.k == 1 ? "" : "es");
    for (const Fila &f : filas)
        std::printf("%8d  %6.3f s  %7.3f  %*.3f  %6.3f s (%4.1f %%)  %6.3f s (%.3f s, %.1f %%)\n",
                    f.k, f.pared, f.pared / limite, base.k == 1 ? 9 : 10, f.pared / base.pared,
                    f.cpuCartel, 100 * f.cpuCartel / f.pared, f.cpuCarteles, f.cpuCarteles / f.k,
                    100 * f.cpuCarteles / f.k / f.pared);
    std::printf("(tiempo: desde que arranca cartel hasta que termina; los %% son de un "
                "procesador durante ese tiempo; objetivo: 8 carteles en no más de 1,15 veces "
                "el tiempo de 1)\n");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    try {
        return medir(argc, argv);
    } catch (const Falla &falla) {
        std::fprintf(stderr, "banco_varios: %s\n", falla.que.toUtf8().constData());
        return 1;
    }
}
