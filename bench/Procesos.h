#pragma once

// What the benchmarks that run the programs share: a child process started with fork and exec,
// the virtual sign at line speed, a message that fills the sign, and the failure that stops a
// benchmark.

#include "bench/Cifras.h"
#include "message/core/mdlArchivos.h"
#include "message/core/mdlParrafos.h"
#include "sign/core/Efectos.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace banco
{

constexpr int EsperaListo = 10000; ///< ms for a virtual sign to say it is ready

/// What stopped the benchmark; main() reports it once every sign started has been stopped.
struct Falla {
    QString que;
};

[[noreturn]] inline void fallar(const QString &que)
{
    throw Falla{que};
}

inline double segundos(const timeval &t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

/// A process's figure `campo` from /proc/PID/status, in kB; -1 when it cannot be read.
inline qint64 estadoKb(qint64 pid, const QByteArray &campo)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &linea : f.readAll().split('\n'))
        if (linea.startsWith(campo + ':'))
            return linea.mid(campo.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

/// A child process: started with fork and exec in `carpeta`, its standard output to a pipe
/// (`salida` < 0) or to the file `salida`, its standard error to the same file or inherited.
class Proceso
{
public:
    Proceso(const QStringList &argumentos, const QString &carpeta, const QString &archivo = {})
    {
        const banco::LineaDeOrden linea(argumentos);
        const QByteArray dir = QFile::encodeName(carpeta);

        int tubo[2] = {-1, -1};
        int destino = -1;
        if (archivo.isEmpty()) {
            if (pipe2(tubo, O_CLOEXEC) != 0)
                fallar(QStringLiteral("no se pudo crear una tubería"));
        } else {
            destino = ::open(QFile::encodeName(archivo).constData(),
                             O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (destino < 0)
                fallar(QStringLiteral("no se pudo crear %1").arg(archivo));
        }
        m_pid = fork();
        if (m_pid < 0)
            fallar(QStringLiteral("fork falló"));
        if (m_pid == 0) {
            // Only async-signal-safe calls from here on.
            if (destino >= 0) {
                ::dup2(destino, 1);
                ::dup2(destino, 2);
            } else {
                ::dup2(tubo[1], 1);
            }
            if (::chdir(dir.constData()) != 0)
                ::_exit(127);
            ::execv(linea.argv()[0], linea.argv());
            ::_exit(127);
        }
        if (destino >= 0)
            ::close(destino);
        if (tubo[1] >= 0)
            ::close(tubo[1]);
        m_salida = tubo[0];
        m_pidfd = int(::syscall(SYS_pidfd_open, m_pid, 0));
    }
    ~Proceso()
    {
        if (m_pid > 0)
            detener();
        if (m_salida >= 0)
            ::close(m_salida);
        if (m_pidfd >= 0)
            ::close(m_pidfd);
    }
    Proceso(const Proceso &) = delete;
    Proceso &operator=(const Proceso &) = delete;

    /// The next line of its standard output, within `espera` ms; empty when none came.
    QByteArray primeraLinea(int espera) { return lineaCon({}, espera); }

    /// The next line of its standard output that holds `texto` (the lines before it are
    /// passed over), within `espera` ms; empty when none came.
    QByteArray lineaCon(const QByteArray &texto, int espera)
    {
        const double limite = ahora() + espera / 1000.0;
        for (;;) {
            const qsizetype fin = m_leido.indexOf('\n');
            if (fin >= 0) {
                const QByteArray linea = m_leido.left(fin);
                m_leido.remove(0, fin + 1);
                if (linea.contains(texto))
                    return linea;
                continue;
            }
            pollfd p{m_salida, POLLIN, 0};
            const int resto = int((limite - ahora()) * 1000);
            if (resto <= 0 || ::poll(&p, 1, resto) != 1)
                return {};
            char bytes[256];
            const ssize_t n = ::read(m_salida, bytes, sizeof bytes);
            if (n <= 0)
                return {};
            m_leido.append(bytes, n);
        }
    }

    /// Waits up to `espera` ms for it to end, sleeping; its exit status (as wait4 gives it),
    /// or nothing when it is still running.
    std::optional<int> esperar(int espera)
    {
        if (m_pid <= 0)
            return m_estado;
        int estado = 0;
        if (m_pidfd >= 0) {
            pollfd p{m_pidfd, POLLIN, 0};
            if (::poll(&p, 1, espera) == 0 || ::wait4(m_pid, &estado, 0, &m_uso) != m_pid)
                return std::nullopt;
        } else {
            // A kernel without pidfd_open (before Linux 5.3): a look every millisecond.
            const double limite = ahora() + espera / 1000.0;
            const timespec paso{0, 1'000'000};
            while (::wait4(m_pid, &estado, WNOHANG, &m_uso) != m_pid) {
                if (ahora() >= limite)
                    return std::nullopt;
                ::nanosleep(&paso, nullptr);
            }
        }
        m_pid = -1;
        m_estado = estado;
        return estado;
    }
    /// Asks it to end (SIGTERM) and waits; killed when it does not end within 5 s.
    bool detener()
    {
        if (m_pid > 0)
            ::kill(m_pid, SIGTERM);
        const std::optional<int> estado = esperar(5000);
        if (!estado) {
            ::kill(m_pid, SIGKILL);
            esperar(5000);
            return false;
        }
        return WIFEXITED(*estado) && WEXITSTATUS(*estado) == 0;
    }

    /// The time it has run on a processor so far, every thread, in seconds: user and system
    /// time to the nanosecond, as the scheduler counts it (/proc/PID/task/*/schedstat).
    double cpu() const
    {
        const QByteArray tareas = "/proc/" + QByteArray::number(m_pid) + "/task";
        DIR *dir = ::opendir(tareas.constData());
        if (!dir)
            return 0;
        qint64 ns = 0;
        while (const dirent *e = ::readdir(dir)) {
            if (e->d_name[0] == '.')
                continue;
            QFile archivo(QString::fromLatin1(tareas + '/' + e->d_name + "/schedstat"));
            if (archivo.open(QIODevice::ReadOnly))
                ns += archivo.readAll().split(' ').value(0).toLongLong();
        }
        ::closedir(dir);
        return double(ns) / 1e9;
    }

    /// Its process id while it runs.
    qint64 pid() const { return m_pid; }

    /// After it ended: its user + system time.
    double cpuFinal() const { return segundos(m_uso.ru_utime) + segundos(m_uso.ru_stime); }

private:
    pid_t m_pid = -1;
    int m_salida = -1;
    QByteArray m_leido; ///< read from the output, not given yet
    int m_pidfd = -1;
    int m_estado = 0;
    rusage m_uso{};
};

/// The virtual sign on COM `puerto` of `carpeta`, at line speed, without a window, writing its
/// memory to memoria-COM<n>.json on exit; `opciones` are more of its options.
class Cartel
{
public:
    Cartel(const QString &programa, const QString &carpeta, int puerto,
           const QStringList &opciones = {})
        : memoria(QDir(carpeta).filePath(QStringLiteral("memoria-COM%1.json").arg(puerto))),
          m_proceso(QStringList{programa, QStringLiteral("--carpeta"), carpeta,
                                QStringLiteral("--puerto"), QString::number(puerto),
                                QStringLiteral("--velocidad"), QStringLiteral("--sin-ventana"),
                                QStringLiteral("--memoria"), memoria} +
                        opciones,
                    carpeta)
    {
        QFile::remove(memoria);
        const QByteArray linea = m_proceso.primeraLinea(EsperaListo);
        if (!linea.contains("listo en COM" + QByteArray::number(puerto) + ' '))
            fallar(QStringLiteral("el cartel virtual de COM%1 no arrancó").arg(puerto));
    }
    double cpu() const { return m_proceso.cpu(); }
    bool detener() { return m_proceso.detener(); }

    const QString memoria;

private:
    Proceso m_proceso;
};

/// A message that fills the sign as the composer counts it: paragraphs of shop-window
/// sentences, each opening with an effect, in the font `Fuente` of `tipografias`, the last one
/// cut where the next character would no longer fit.
inline message::Mensaje mensajeLleno(const QString &tipografias, const QString &fuenteDada)
{
    const QStringList frases = {
        QStringLiteral("<4>¡BIENVENIDOS! "),
        QStringLiteral("<2>Abierto de lunes a sábado de 9 a 20 hs. "),
        QStringLiteral("<7>Ofertas de la semana: 2 por 1 en café y medialunas. "),
        QStringLiteral("<0>¿Ya probó nuestro pan de campo? Recién horneado. "),
        QStringLiteral("<3>Aceptamos tarjetas de débito y crédito; envíos a domicilio. "),
    };
    const QString ruta = message::mdlArchivos::rutaFuente(tipografias, fuenteDada);
    const message::mdlArchivos::MedidaFuente fuente(ruta);
    message::Mensaje mensaje;
    const auto contar = [&](message::ParagraphRecord &p) {
        p.columnCount = message::mdlArchivos::ContarColumnas(p.text, fuente, p.separation,
                                                             mensaje.spaceColumns);
    };
    const auto ocupada = [&] {
        return message::CapacidadOcupada(mensaje.paragraphs, mensaje.joined);
    };
    for (int i = 0; i < message::MaxParagraphs && ocupada() < message::SignCapacity; ++i) {
        message::ParagraphRecord p = message::nuevoParrafo(i + 1);
        p.fontFile = fuenteDada;
        const QString frase = frases[i % frases.size()];
        if (!message::mdlArchivos::caracteresSinDiseno(frase, fuente).isEmpty())
            fallar(QStringLiteral("la fuente %1 no tiene «%2»")
                       .arg(ruta, message::mdlArchivos::caracteresSinDiseno(frase, fuente)));
        mensaje.paragraphs.append(p);
        // One character at a time (an effect code whole), so that the last paragraph ends
        // where the next character would no longer fit.
        for (qsizetype c = 0; c < frase.size();) {
            const qsizetype largo = sign::esCodigoEfecto(frase, c) ? 3 : 1;
            message::ParagraphRecord &ultimo = mensaje.paragraphs.last();
            const QString antes = ultimo.text;
            ultimo.text += frase.mid(c, largo);
            contar(ultimo);
            if (ocupada() > message::SignCapacity) {
                ultimo.text = antes;
                contar(ultimo);
                if (ultimo.text.isEmpty())
                    mensaje.paragraphs.removeLast();
                return mensaje;
            }
            c += largo;
        }
    }
    return mensaje;
}

} // namespace banco
