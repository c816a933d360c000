#include "tools/cartel/core/Linea.h"

#include "shared/core/Archivos.h"
#include "shared/core/EnlaceVirtual.h"
#include "shared/render/DibujoCartel.h"
#include "tools/cartel/core/Memoria.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace cartel
{

namespace
{

/// One byte is 10 bits at 9600 baud; a byte and its answer take twice that. Rounded up so
/// the sign is never faster than the wire.
constexpr qint64 NsPorRespuesta = (20LL * 1'000'000'000LL + 9599) / 9600;

/// The sign sleeps while it waits, so that several signs on one machine cost next to no CPU.
/// A timed wake-up comes some tens of microseconds after the time asked for (more on a
/// virtual machine), so the sign asks to be woken that much before an answer is due: it
/// learns by how much from its own wake-ups (Linea::m_adelanto), up to this much. What is
/// left when it wakes, a few microseconds, it watches with a zero timeout; an answer never
/// leaves before its moment. A byte's arrival is seen when the kernel wakes the sign, which
/// adds the same tens of microseconds to each exchange; watching the line instead would
/// keep a processor busy for the whole recording.
constexpr qint64 NsDeAdelantoMaximo = 150'000;

int g_tuboSenales = -1;

/// The link, its target and its mark once more, in plain buffers, for a process that ends
/// through exit() with the line still up: a window whose display goes away ends that way.
char g_enlaceAlSalir[PATH_MAX];
char g_destinoAlSalir[PATH_MAX];
char g_marcaAlSalir[PATH_MAX];
char g_carpetaAlSalir[PATH_MAX];

void quitarEnlaceAlSalir()
{
    // Only a link that is still ours: another sign may have taken the number since, and the
    // mark beside it is then that sign's too.
    if (g_enlaceAlSalir[0] == 0)
        return;
    char destino[PATH_MAX];
    const ssize_t n = ::readlink(g_enlaceAlSalir, destino, sizeof destino - 1);
    if (n <= 0)
        return;
    destino[n] = 0;
    if (std::strcmp(destino, g_destinoAlSalir) != 0)
        return;
    ::unlink(g_enlaceAlSalir);
    if (g_marcaAlSalir[0] != 0)
        ::unlink(g_marcaAlSalir);
    if (g_carpetaAlSalir[0] != 0)
        ::rmdir(g_carpetaAlSalir);
}

/// The mark beside the link `enlace` (shared::marcaDelEnlace). The programs list only the
/// entries COM<n>, so they never see it; they and the start script read it to tell the links a
/// killed sign left behind from the user's own.
QByteArray marcaDe(const QByteArray &enlace)
{
    return QFile::encodeName(shared::marcaDelEnlace(QFile::decodeName(enlace)));
}

/// Whether the entry `enlace` is a link a killed sign left behind (shared::enlaceAbandonado):
/// then it and its mark go, and the number is free again.
bool quitarAbandonado(const QByteArray &enlace)
{
    if (!shared::enlaceAbandonado(QFile::decodeName(enlace)))
        return false;
    struct stat datos {
    };
    if (::lstat(enlace.constData(), &datos) != 0 || !S_ISLNK(datos.st_mode))
        return false;
    ::unlink(marcaDe(enlace).constData());
    return ::unlink(enlace.constData()) == 0 || errno == ENOENT;
}

/// Writes the mark: this process's id and the device the link points at, one a line.
bool escribirMarca(const QByteArray &marca, const QByteArray &dispositivo)
{
    const int fd =
        ::open(marca.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const QByteArray texto = QByteArray::number(qint64(::getpid())) + '\n' + dispositivo + '\n';
    const bool escrito = ::write(fd, texto.constData(), size_t(texto.size())) == texto.size();
    if (::close(fd) == 0 && escrito)
        return true;
    const int error = errno;
    ::unlink(marca.constData()); // half a mark would name no process
    errno = error;
    return false;
}

void alLlegarSenal(int senal)
{
    const int guardado = errno;
    const auto byte = static_cast<unsigned char>(senal);
    const ssize_t escrito = ::write(g_tuboSenales, &byte, 1);
    static_cast<void>(escrito);
    errno = guardado;
}

qint64 ahora()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

timespec comoTimespec(qint64 ns)
{
    timespec ts{};
    ts.tv_sec = time_t(ns / 1'000'000'000LL);
    ts.tv_nsec = long(ns % 1'000'000'000LL);
    return ts;
}

void aviso(const QString &mensaje)
{
    std::fprintf(stderr, "CartelVirtual: %s\n", mensaje.toUtf8().constData());
}

QString errorSistema()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

Linea::Linea(const Opciones &opciones, Observador *observador)
    : m_opciones(opciones), m_protocolo(opciones.fallas), m_observador(observador)
{
    if (!m_opciones.cargar.isEmpty())
        m_protocolo.cargar(m_opciones.cargados, m_opciones.cargadosCompleta);
    // Made here, before any thread can call detener().
    if (pipe2(m_senales, O_CLOEXEC | O_NONBLOCK) != 0)
        m_errorTubo = errno;
}

Linea::~Linea()
{
    cerrar();
    for (int &fd : m_senales) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

int Linea::ejecutar()
{
    if (const int codigo = preparar(); codigo != 0) {
        cerrar();
        return codigo;
    }
    anunciar();
    if (m_observador) {
        m_avisada = {};
        m_avisada.grabaciones = -1; // the first state is always told
        avisar();
    }

    const int codigo = atender();
    cerrar();
    guardarTiempos();
    if (!guardar() && codigo == 0)
        return 1;
    return codigo;
}

int Linea::preparar()
{
    // Wake-ups as close to the deadlines as the kernel gives: the line's timing is the point.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);

    if (m_errorTubo != 0) {
        errno = m_errorTubo;
        aviso(QStringLiteral("no se pudo preparar la espera de señales: %1").arg(errorSistema()));
        return 1;
    }
    g_tuboSenales = m_senales[1];
    struct sigaction accion {
    };
    accion.sa_handler = alLlegarSenal;
    sigemptyset(&accion.sa_mask);
    for (const int senal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(senal, &accion, nullptr);

    if (const int codigo = abrirLinea(); codigo != 0)
        return codigo;
    return m_opciones.puerto > 0 ? enlazar(m_opciones.puerto, m_opciones.puerto) : enlazar(1, 255);
}

void Linea::anunciar()
{
    std::printf("Cartel virtual listo en COM%d (%s)\n", m_puerto, m_dispositivo.constData());
    std::fflush(stdout);
    if (m_observador)
        m_observador->listo(m_puerto, m_dispositivo);
}

int Linea::abrirLinea()
{
    m_maestro = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_maestro < 0 || grantpt(m_maestro) != 0 || unlockpt(m_maestro) != 0) {
        aviso(QStringLiteral("no se pudo abrir una seudoterminal: %1").arg(errorSistema()));
        return 1;
    }
    const char *nombre = ptsname(m_maestro);
    if (!nombre) {
        aviso(QStringLiteral("la seudoterminal no tiene nombre: %1").arg(errorSistema()));
        return 1;
    }
    m_dispositivo = nombre;

    // Holding the slave open keeps the master readable while the other program closes and
    // reopens the port; raw mode keeps every byte as it is, with no echo.
    m_esclavo = ::open(m_dispositivo.constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios modo{};
    if (m_esclavo < 0 || tcgetattr(m_esclavo, &modo) != 0) {
        aviso(QStringLiteral("no se pudo abrir %1: %2")
                  .arg(QString::fromLocal8Bit(m_dispositivo), errorSistema()));
        return 1;
    }
    cfmakeraw(&modo);
    cfsetispeed(&modo, B9600);
    cfsetospeed(&modo, B9600);
    modo.c_cflag &= ~tcflag_t(CSIZE | PARENB | CSTOPB | CRTSCTS);
    modo.c_cflag |= CS8 | CLOCAL | CREAD;
    modo.c_cc[VMIN] = 1;
    modo.c_cc[VTIME] = 0;
    if (tcsetattr(m_esclavo, TCSANOW, &modo) != 0) {
        aviso(QStringLiteral("no se pudo poner la línea en modo crudo: %1").arg(errorSistema()));
        return 1;
    }
    return 0;
}

/// Links the line as the first free number from `desde` to `hasta`, making the folder
/// puertos when it is missing.
int Linea::enlazar(int desde, int hasta)
{
    const QString puertos = QDir(m_opciones.carpeta).filePath(QStringLiteral("puertos"));
    m_carpetaPuertos = QFile::encodeName(puertos);
    if (::mkdir(m_carpetaPuertos.constData(), 0777) == 0) {
        m_carpetaCreada = true;
    } else {
        struct stat datos {
        };
        if (errno != EEXIST || ::stat(m_carpetaPuertos.constData(), &datos) != 0 ||
            !S_ISDIR(datos.st_mode)) {
            aviso(QStringLiteral("no se pudo crear la carpeta %1").arg(puertos));
            return 2;
        }
    }

    const auto enlace = [&](int n) { return m_carpetaPuertos + "/COM" + QByteArray::number(n); };
    // Signs starting together take their numbers one at a time: one that finds a link left
    // behind replaces it and writes its mark before any other looks at that number.
    const int carpeta = ::open(m_carpetaPuertos.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (carpeta >= 0) {
        while (::flock(carpeta, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    const auto soltarCarpeta = [carpeta] {
        if (carpeta >= 0)
            ::close(carpeta);
    };
    // symlink() fails on any existing entry, a dangling link included: a number is taken only
    // from a link whose mark names a sign that is gone.
    for (int n = desde; n <= hasta; ++n) {
        const QByteArray camino = enlace(n);
        int error = ::symlink(m_dispositivo.constData(), camino.constData()) == 0 ? 0 : errno;
        if (error == EEXIST && quitarAbandonado(camino)) {
            aviso(QStringLiteral("COM%1 era de un cartel virtual que ya no está; se reemplaza")
                      .arg(n));
            error = ::symlink(m_dispositivo.constData(), camino.constData()) == 0 ? 0 : errno;
        }
        if (error == 0) {
            m_enlace = camino;
            m_puerto = n;
            // The number is ours once the link is made; the mark follows it.
            const QByteArray marca = marcaDe(camino);
            if (escribirMarca(marca, m_dispositivo)) {
                m_marca = marca;
            } else {
                aviso(QStringLiteral("no se pudo escribir la marca %1: %2")
                          .arg(QFile::decodeName(marca), errorSistema()));
            }
            soltarCarpeta();
            if (qsizetype(sizeof g_enlaceAlSalir) > camino.size() &&
                qsizetype(sizeof g_destinoAlSalir) > m_dispositivo.size() &&
                qsizetype(sizeof g_marcaAlSalir) > marca.size() &&
                qsizetype(sizeof g_carpetaAlSalir) > m_carpetaPuertos.size()) {
                std::strcpy(g_destinoAlSalir, m_dispositivo.constData());
                std::strcpy(g_marcaAlSalir, m_marca.constData());
                std::strcpy(g_carpetaAlSalir, m_carpetaCreada ? m_carpetaPuertos.constData() : "");
                std::strcpy(g_enlaceAlSalir, camino.constData());
                static const bool registrado = std::atexit(quitarEnlaceAlSalir) == 0;
                static_cast<void>(registrado);
            }
            return 0;
        }
        if (error != EEXIST) {
            errno = error;
            aviso(QStringLiteral("no se pudo enlazar %1: %2")
                      .arg(QFile::decodeName(camino), errorSistema()));
            soltarCarpeta();
            return 1;
        }
    }
    soltarCarpeta();
    if (desde == hasta)
        aviso(QStringLiteral("el puerto COM%1 ya existe en %2").arg(desde).arg(puertos));
    else
        aviso(QStringLiteral("no queda ningún número COM libre (1 a 255) en %1").arg(puertos));
    return 2;
}

int Linea::atender()
{
    bool cortar = false;
    bool caer = false;
    qint64 vuelta = -1; ///< when a dropped line comes back; -1 while it is up
    for (;;) {
        if (caer) {
            caer = false;
            soltarLinea();
            vuelta = ahora() + qint64(m_opciones.vuelveTras) * 1'000'000;
        }
        if (vuelta >= 0 && ahora() >= vuelta) {
            vuelta = -1;
            if (const int codigo = volver(); codigo != 0)
                return codigo;
        }

        bool bloqueada = false;
        if (!escribirVencidas(bloqueada)) {
            descartarPendientes();
            return 1;
        }
        if (cortar && m_pendientes.empty())
            return 0;

        // A dropped line has no master: poll() passes over a negative descriptor.
        pollfd fds[2] = {{m_senales[0], POLLIN, 0}, {m_maestro, 0, 0}};
        if (!cortar)
            fds[1].events |= POLLIN;
        if (bloqueada)
            fds[1].events |= POLLOUT;
        timespec espera{};
        const timespec *limite = nullptr;
        qint64 despertar = -1; ///< when an answer's wake-up was asked for
        if (vuelta >= 0) {
            espera = comoTimespec(std::max<qint64>(0, vuelta - ahora()));
            limite = &espera;
        } else if (!m_pendientes.empty() && !bloqueada) {
            despertar = m_pendientes.front().momento - m_adelanto;
            espera = comoTimespec(std::max<qint64>(0, despertar - ahora()));
            limite = &espera;
        }
        const int listos = ppoll(fds, 2, limite, nullptr);
        if (listos == 0 && despertar >= 0 && (espera.tv_sec != 0 || espera.tv_nsec != 0))
            aprenderAdelanto(ahora() - despertar);
        if (listos < 0) {
            if (errno == EINTR)
                continue;
            aviso(QStringLiteral("falla al esperar la línea: %1").arg(errorSistema()));
            descartarPendientes();
            return 1;
        }
        if (fds[0].revents != 0) {
            descartarPendientes();
            return 0;
        }
        if (fds[1].revents & POLLIN) {
            if (!leer(cortar, caer)) {
                descartarPendientes();
                return 1;
            }
        } else if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            aviso(QStringLiteral("se perdió la línea"));
            descartarPendientes();
            return 1;
        }
    }
}

bool Linea::leer(bool &cortar, bool &caer)
{
    unsigned char bytes[256];
    const ssize_t n = ::read(m_maestro, bytes, sizeof bytes);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return true;
    if (n <= 0) {
        aviso(QStringLiteral("no se pudo leer la línea: %1")
                  .arg(n == 0 ? QStringLiteral("fin de datos") : errorSistema()));
        return false;
    }
    const qint64 llegada = ahora();
    for (ssize_t i = 0; i < n; ++i) {
        const qsizetype indice = m_protocolo.recibidos().size();
        if (!m_opciones.tiempos.isEmpty()) {
            m_llegadas.append(llegada);
            m_salidas.append(-1);
        }
        const Protocolo::Resultado r = m_protocolo.recibir(bytes[i]);
        if (r.cortar || r.caer) {
            // What came after the cut byte never reached the sign.
            (r.cortar ? cortar : caer) = true;
            return true;
        }
        if (r.respuesta < 0) {
            if (r.grabacionCompleta)
                completada();
            continue;
        }
        // Never before the answer before it: the answers leave in the order of their bytes.
        qint64 momento =
            std::max(llegada + qint64(m_opciones.demora) * 1'000'000, m_ultimaRespuesta);
        if (m_opciones.velocidad)
            momento += NsPorRespuesta;
        m_ultimaRespuesta = momento;
        m_pendientes.push_back({momento, indice, quint8(r.respuesta), r.grabacionCompleta});
    }
    avisar();
    return true;
}

bool Linea::escribirVencidas(bool &bloqueada)
{
    while (!m_pendientes.empty() && m_pendientes.front().momento <= ahora()) {
        const Pendiente p = m_pendientes.front();
        const ssize_t n = ::write(m_maestro, &p.byte, 1);
        if (n == 1) {
            if (!m_opciones.tiempos.isEmpty() && p.indice < m_salidas.size())
                m_salidas[p.indice] = ahora();
            m_pendientes.pop_front();
            if (p.guardarDespues)
                completada();
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The other side is not reading; wait until the line takes bytes again.
            bloqueada = true;
            return true;
        }
        aviso(QStringLiteral("no se pudo escribir en la línea: %1").arg(errorSistema()));
        return false;
    }
    return true;
}

/// A timed wake-up came `tarde` nanoseconds after the time asked for: the next ones are asked
/// for earlier by about as much (a running mean over the last few, which follows a machine
/// that gets busier or quieter).
void Linea::aprenderAdelanto(qint64 tarde)
{
    tarde = std::clamp<qint64>(tarde, 0, NsDeAdelantoMaximo);
    m_adelanto += (tarde - m_adelanto) / 8;
}

void Linea::descartarPendientes()
{
    for (const Pendiente &p : m_pendientes)
        m_protocolo.sinRespuesta(p.indice);
    m_pendientes.clear();
}

/// The line drops: whatever was still to be answered is lost, the link goes and the
/// pseudo-terminal closes, so that the program on the other end sees it hang up.
void Linea::soltarLinea()
{
    descartarPendientes();
    // The link first: whoever sees the line hang up finds no link to the old device.
    quitarEnlace();
    cerrarLinea();
    m_ultimaRespuesta = 0;
    aviso(QStringLiteral("se cayó la línea de COM%1; vuelve en %2 ms")
              .arg(m_puerto)
              .arg(m_opciones.vuelveTras));
    if (m_observador)
        m_observador->caida(m_puerto);
    avisar();
}

/// A dropped line comes back: a new pseudo-terminal behind the same number.
int Linea::volver()
{
    if (const int codigo = abrirLinea(); codigo != 0)
        return codigo;
    if (const int codigo = enlazar(m_puerto, m_puerto); codigo != 0)
        return codigo;
    anunciar();
    return 0;
}

void Linea::quitarEnlace()
{
    g_enlaceAlSalir[0] = 0;
    if (!m_enlace.isEmpty())
        ::unlink(m_enlace.constData());
    if (!m_marca.isEmpty())
        ::unlink(m_marca.constData());
    m_enlace.clear();
    m_marca.clear();
}

/// Closes both ends: with the slave the sign holds closed as well, nothing keeps the line up.
void Linea::cerrarLinea()
{
    if (m_maestro >= 0)
        ::close(m_maestro);
    if (m_esclavo >= 0)
        ::close(m_esclavo);
    m_maestro = m_esclavo = -1;
}

void Linea::cerrar()
{
    quitarEnlace();
    cerrarLinea();
    if (m_carpetaCreada)
        ::rmdir(m_carpetaPuertos.constData()); // only goes if nothing else was put there
    m_carpetaCreada = false;
}

void Linea::detener()
{
    if (m_senales[1] < 0)
        return;
    const unsigned char byte = SIGTERM;
    const ssize_t escrito = ::write(m_senales[1], &byte, 1);
    static_cast<void>(escrito); // a full pipe already holds a wake-up
}

void Linea::avisar()
{
    if (!m_observador)
        return;
    const Instantanea ahora{m_protocolo.grabando(), m_protocolo.grabaciones(),
                            m_protocolo.completa(), m_protocolo.datos()};
    if (ahora == m_avisada)
        return;
    m_avisada = ahora;
    m_observador->cambio(ahora);
}

void Linea::completada()
{
    // The picture first: whoever waits for the memory file then finds the picture too.
    if (!m_opciones.imagen.isEmpty()) {
        QString error;
        if (!shared::guardarImagen(m_opciones.imagen, m_protocolo.datos(), &error))
            aviso(QStringLiteral("no se pudo escribir la imagen %1: %2")
                      .arg(m_opciones.imagen, error));
    }
    guardar();
}

void Linea::guardarTiempos()
{
    if (m_opciones.tiempos.isEmpty())
        return;
    QByteArray texto;
    for (qsizetype i = 0; i < m_llegadas.size(); ++i)
        texto += QByteArray::number(m_llegadas[i]) + ' ' + QByteArray::number(m_salidas[i]) + '\n';
    QString error;
    if (!shared::guardarArchivo(m_opciones.tiempos, texto, &error))
        aviso(QStringLiteral("no se pudieron escribir los tiempos %1: %2")
                  .arg(m_opciones.tiempos, error));
}

bool Linea::guardar()
{
    if (m_opciones.memoria.isEmpty())
        return true;
    QString error;
    if (guardarMemoria(m_opciones.memoria, m_opciones.formato, m_protocolo, &error))
        return true;
    aviso(QStringLiteral("no se pudo escribir la memoria %1: %2").arg(m_opciones.memoria, error));
    return false;
}

} // namespace cartel
