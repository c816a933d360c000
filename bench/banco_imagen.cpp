// Measures what `cartel imagen` costs for messages far past the sign's capacity: a message file
// of 1 MB whose one paragraph has 1 000 000 characters, and one of 100 KB with 100 000, in the
// shipped estandar font, drawn as a PNG picture and as a GIF animation. For each, the median of
// a few runs of the wall time and the peak resident memory of `cartel` (from wait4), with its
// exit status and the line it wrote. A run that passes the time limit is stopped and said so.
// Prints figures; judges none.
//   banco_imagen CARTEL [--veces N] [--limite S]   (3 runs, 120 s each at most, by default)

#include "bench/Cifras.h"
#include "message/core/mdlArchivos.h"
#include "message/core/mdlParrafos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef DATOS_CARTEL
#error "DATOS_CARTEL names the build's folder of shipped files"
#endif

namespace
{

const QString Fuente = QStringLiteral("estandar.ffg");

struct Corrida {
    double segundos = 0;
    double megas = 0;     ///< peak resident memory, MiB
    int estado = -1;      ///< exit status; -1 when stopped or killed by a signal
    bool cortada = false; ///< stopped at the time limit
    QString linea;        ///< the first line it wrote to its standard output or error
};

/// Runs `argumentos` in `carpeta`, its standard output and error into `registro`, for at most
/// `limite` seconds.
Corrida correr(const QStringList &argumentos, const QString &carpeta, const QString &registro,
               double limite)
{
    const banco::LineaDeOrden linea(argumentos);
    const QByteArray dir = QFile::encodeName(carpeta);
    const int destino = ::open(QFile::encodeName(registro).constData(),
                               O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Corrida c;
    if (destino < 0)
        return c;
    const double inicio = banco::ahora();
    const pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here on.
        if (::chdir(dir.constData()) != 0 || ::dup2(destino, 1) < 0 || ::dup2(destino, 2) < 0)
            _exit(127);
        ::execv(linea.argv()[0], linea.argv());
        _exit(127);
    }
    ::close(destino);
    if (pid < 0)
        return c;
    int estado = 0;
    rusage uso{};
    while (::wait4(pid, &estado, WNOHANG, &uso) != pid) {
        if (banco::ahora() - inicio > limite && !c.cortada) {
            c.cortada = true;
            ::kill(pid, SIGKILL);
        }
        ::usleep(20000);
    }
    c.segundos = banco::ahora() - inicio;
    c.megas = double(uso.ru_maxrss) / 1024.0;
    c.estado = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
    QFile salida(registro);
    if (salida.open(QIODevice::ReadOnly))
        c.linea = QString::fromUtf8(salida.readAll()).trimmed().section(QLatin1Char('\n'), 0, 0);
    return c;
}

/// A message of one paragraph of `caracteres` characters in the font: words the font has, with
/// spaces, far past the capacity.
bool escribirMensaje(const QString &ruta, qsizetype caracteres)
{
    const QString frase = QStringLiteral("Pasacor muestra lo que cabe ");
    QString texto;
    texto.reserve(caracteres);
    while (texto.size() < caracteres)
        texto += frase;
    texto.truncate(caracteres);
    message::Mensaje mensaje;
    message::ParagraphRecord p = message::nuevoParrafo(1);
    p.text = texto;
    p.fontFile = Fuente;
    p.columnCount = message::MaxCount;
    mensaje.paragraphs << p;
    return message::mdlArchivos::GuardarMensaje(ruta, mensaje) == shared::FalloEscritura::Ninguno;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "Uso: banco_imagen CARTEL [--veces N] [--limite S]\n");
        return 2;
    }
    const QString cartel = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    int veces = 3;
    double limite = 120;
    for (int i = 2; i + 1 < argc; i += 2) {
        const QByteArray opcion = argv[i];
        if (opcion == "--veces")
            veces = std::max(1, std::atoi(argv[i + 1]));
        else if (opcion == "--limite")
            limite = std::max(1.0, std::atof(argv[i + 1]));
    }
    QTemporaryDir temporal;
    if (!temporal.isValid())
        return 1;
    const QDir carpeta(temporal.path());
    for (const char *sub : {"tipografias", "mensajes"})
        carpeta.mkpath(QString::fromLatin1(sub));
    const QString origen = QDir(QStringLiteral(DATOS_CARTEL "/tipografias")).filePath(Fuente);
    if (!QFile::copy(origen, carpeta.filePath(QStringLiteral("tipografias/") + Fuente))) {
        std::fprintf(stderr, "no se pudo copiar la fuente %s\n", qPrintable(origen));
        return 1;
    }
    const struct {
        const char *nombre;
        qsizetype caracteres;
    } mensajes[] = {{"1mb", 1000000}, {"100kb", 100000}};
    std::printf("cartel imagen: mediana de %d corridas (límite %.0f s cada una)\n", veces, limite);
    for (const auto &m : mensajes) {
        const QString archivo =
            carpeta.filePath(QStringLiteral("mensajes/%1.fmg").arg(QLatin1String(m.nombre)));
        if (!escribirMensaje(archivo, m.caracteres)) {
            std::fprintf(stderr, "no se pudo escribir %s\n", qPrintable(archivo));
            return 1;
        }
        const qint64 bytes = QFile(archivo).size();
        for (const char *extension : {"png", "gif"}) {
            std::vector<double> tiempos, memorias;
            Corrida ultima;
            int cortadas = 0;
            for (int v = 0; v < veces; ++v) {
                const QString salida =
                    carpeta.filePath(QStringLiteral("salida.%1").arg(QLatin1String(extension)));
                ultima = correr({cartel, QStringLiteral("imagen"), archivo, salida}, carpeta.path(),
                                carpeta.filePath(QStringLiteral("registro.txt")), limite);
                tiempos.push_back(ultima.segundos);
                memorias.push_back(ultima.megas);
                cortadas += ultima.cortada ? 1 : 0;
                QFile::remove(salida);
            }
            std::printf("  %-6s (%lld bytes) -> %s: %.2f s, %.0f MiB de memoria residente máxima, "
                        "estado %d%s\n    %s\n",
                        m.nombre, static_cast<long long>(bytes), extension, banco::mediana(tiempos),
                        banco::mediana(memorias), ultima.estado,
                        cortadas > 0
                            ? qPrintable(QStringLiteral(", %1 de %2 detenidas en el límite")
                                             .arg(cortadas)
                                             .arg(veces))
                            : "",
                        qPrintable(ultima.linea.left(200)));
            std::fflush(stdout);
        }
    }
    return 0;
}
