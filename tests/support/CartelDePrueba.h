#pragma once

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#ifndef CARTEL_VIRTUAL
#error "CARTEL_VIRTUAL must name the virtual sign's executable"
#endif

/// The virtual sign, a CartelVirtual process, as every test meets it.
///
/// As a recording's peer: `CartelDePrueba cartel(carpeta, opciones)` starts it on COM 3 of the
/// working folder `carpeta`, with a memory file and no window, and waits until it is ready;
/// `recibidos()` then stops it and gives every byte it received. With `SinEsperar` first it
/// only starts it, and esperarListo() waits: several signs then start side by side.
///
/// On its own: `CartelDePrueba cartel(CartelDePrueba::Manual, carpeta, opciones)` takes exactly
/// `opciones` after --carpeta; iniciar() starts it, reads its ready line and opens the test's
/// own end of the line, through the link it made, for byte-by-byte exchanges. Those touch
/// nothing but the line, so a thread of the test's own may make them. After a drop
/// of the line (--caida-en), lineaCaida() sees it hang up and esperarVuelta() waits for it
/// to come back and opens it again.
class CartelDePrueba
{
public:
    static constexpr int EsperaInicio = 10000;   ///< ms for the sign to be ready, or to end
    static constexpr int EsperaRespuesta = 2000; ///< ms for an answer that must come
    static constexpr int EsperaSilencio = 200;   ///< ms an answer that must not come is awaited

    enum ModoManual { Manual };
    enum ModoSinEsperar { SinEsperar };

    CartelDePrueba(const QString &carpeta, const QStringList &opciones = {}, int numero = 3)
        : CartelDePrueba(SinEsperar, carpeta, opciones, numero)
    {
        leerListo();
    }

    CartelDePrueba(ModoSinEsperar, const QString &carpeta, const QStringList &opciones = {},
                   int numero = 3)
        : m_carpeta(carpeta),
          m_memoria(QDir(carpeta).filePath(QStringLiteral("memoria-COM%1.json").arg(numero)))
    {
        m_proceso.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        terminaConLaPrueba();
        m_proceso.setProgram(QStringLiteral(CARTEL_VIRTUAL));
        m_proceso.setArguments(QStringList{QStringLiteral("--carpeta"), carpeta,
                                           QStringLiteral("--puerto"), QString::number(numero),
                                           QStringLiteral("--memoria"), m_memoria,
                                           QStringLiteral("--sin-ventana")} +
                               opciones);
        m_proceso.start();
    }

    CartelDePrueba(ModoManual, const QString &carpeta, const QStringList &opciones,
                   bool ventana = false)
        : m_carpeta(carpeta)
    {
        terminaConLaPrueba();
        m_proceso.setProgram(QStringLiteral(CARTEL_VIRTUAL));
        QStringList argumentos{QStringLiteral("--carpeta"), carpeta};
        argumentos += opciones;
        if (!ventana)
            argumentos << QStringLiteral("--sin-ventana");
        m_proceso.setArguments(argumentos);
    }

    ~CartelDePrueba()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_proceso.state() == QProcess::NotRunning)
            return;
        m_proceso.terminate();
        if (!m_proceso.waitForFinished(5000)) {
            m_proceso.kill();
            m_proceso.waitForFinished(5000);
        }
    }
    CartelDePrueba(const CartelDePrueba &) = delete;
    CartelDePrueba &operator=(const CartelDePrueba &) = delete;

    void entorno(const QProcessEnvironment &variables)
    {
        m_proceso.setProcessEnvironment(variables);
    }

    /// Starts the sign, waits for its ready line and opens the line. Empty when all went
    /// well, otherwise what went wrong.
    QString iniciar()
    {
        arrancar();
        return abrir();
    }

    /// iniciar() in two steps, so that several signs start side by side: arrancar() starts
    /// the sign, abrir() waits for its ready line and opens the line.
    void arrancar() { m_proceso.start(); }
    QString abrir() { return abrirAlEstarListo(); }

    /// After the line dropped: closes the test's end of the old line, waits for the sign's
    /// next ready line and opens the line again through the link, which names the new device.
    /// Empty when all went well, otherwise what went wrong.
    QString esperarVuelta()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        return abrirAlEstarListo();
    }

    /// Whether the line hangs up within `espera` ms: a read gives end of data or an error.
    bool lineaCaida(int espera)
    {
        pollfd fd{m_fd, POLLIN, 0};
        if (::poll(&fd, 1, espera) != 1)
            return false;
        unsigned char byte = 0;
        const ssize_t n = ::read(m_fd, &byte, 1);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR);
    }

    /// Whether it said it is ready, on the port and device it named.
    bool listo() const { return puerto > 0; }

    /// For a sign started `SinEsperar`: waits until it is ready; whether it is.
    bool esperarListo() { return leerListo(); }

    // Its memory, as a recording's peer.

    /// Stops the sign (it writes its memory on the way out) and reads the memory back.
    QJsonObject memoria()
    {
        detener();
        QFile file(m_memoria);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    /// Every byte the sign received, in order.
    QList<int> recibidos() { return enteros(memoria().value(QStringLiteral("recibidos"))); }

    static QList<int> enteros(const QJsonValue &value)
    {
        QList<int> list;
        for (const QJsonValue &v : value.toArray())
            list << v.toInt(-999);
        return list;
    }

    // The test's own end of the line.

    bool enviar(const QByteArray &datos)
    {
        return ::write(m_fd, datos.constData(), size_t(datos.size())) == datos.size();
    }

    /// The next byte from the sign, or -1 when none comes within `espera` ms.
    int recibir(int espera)
    {
        pollfd fd{m_fd, POLLIN, 0};
        if (::poll(&fd, 1, espera) != 1 || !(fd.revents & POLLIN))
            return -1;
        unsigned char byte = 0;
        return ::read(m_fd, &byte, 1) == 1 ? byte : -1;
    }

    /// Sends one byte and gives the answer (-1 for none). An answer that is not expected
    /// is waited for only briefly.
    int intercambiar(quint8 byte, bool esperada = true)
    {
        if (!enviar(QByteArray(1, char(byte))))
            return -2;
        return recibir(esperada ? EsperaRespuesta : EsperaSilencio);
    }

    /// Whatever else the sign sends within a short while.
    QByteArray sobrante()
    {
        QByteArray resto;
        for (int byte = recibir(EsperaSilencio / 2); byte >= 0; byte = recibir(EsperaSilencio / 2))
            resto.append(char(byte));
        return resto;
    }

    /// Sends `senal` and waits for the sign to end; true when it ended by itself with 0.
    bool detener(int senal = SIGTERM)
    {
        if (m_proceso.state() != QProcess::NotRunning)
            ::kill(pid_t(m_proceso.processId()), senal);
        return esperarFin();
    }

    bool esperarFin()
    {
        if (m_proceso.state() != QProcess::NotRunning)
            m_proceso.waitForFinished(EsperaInicio);
        return m_proceso.state() == QProcess::NotRunning &&
               m_proceso.exitStatus() == QProcess::NormalExit && m_proceso.exitCode() == 0;
    }

    QString errores() { return QString::fromUtf8(m_proceso.readAllStandardError()); }
    qint64 pid() const { return m_proceso.processId(); }

    QString lineaListo;  ///< its ready line
    QString dispositivo; ///< the pseudo-terminal it answers on
    QString enlace;      ///< the link to it, CARPETA/puertos/COM<n>
    int puerto = 0;

private:
    // A test that dies (an assertion, a sanitizer) takes its sign with it, so that nothing
    // keeps the test's output open and CTest does not wait for the sign.
    void terminaConLaPrueba()
    {
        m_proceso.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    }

    QString abrirAlEstarListo()
    {
        if (!leerListo())
            return lineaListo.isEmpty()
                       ? QStringLiteral("sin línea de listo; stderr: ") + errores()
                       : QStringLiteral("línea de listo inesperada: ") + lineaListo;
        m_fd = ::open(QFile::encodeName(enlace).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios modo{};
        if (m_fd < 0 || tcgetattr(m_fd, &modo) != 0)
            return QStringLiteral("no se abre ") + enlace;
        cfmakeraw(&modo);
        cfsetspeed(&modo, B9600);
        modo.c_cflag |= CLOCAL | CREAD;
        if (tcsetattr(m_fd, TCSANOW, &modo) != 0)
            return QStringLiteral("no se configura ") + enlace;
        return {};
    }

    // Reads the next ready line: "Cartel virtual listo en COM<n> (<device>)". What follows it
    // stays for the next call.
    bool leerListo()
    {
        const QDeadlineTimer plazo(EsperaInicio);
        while (!m_salida.contains('\n') && !plazo.hasExpired() &&
               m_proceso.state() != QProcess::NotRunning) {
            m_proceso.waitForReadyRead(100);
            m_salida += m_proceso.readAllStandardOutput();
        }
        m_salida += m_proceso.readAllStandardOutput();
        const qsizetype fin = m_salida.indexOf('\n');
        lineaListo = QString::fromUtf8(m_salida.left(fin)).trimmed();
        m_salida.remove(0, fin < 0 ? m_salida.size() : fin + 1);
        const auto m = QRegularExpression(QStringLiteral("^Cartel virtual listo en COM(\\d+) "
                                                         "\\((/dev/\\S+)\\)$"))
                           .match(lineaListo);
        if (!m.hasMatch())
            return false;
        puerto = m.captured(1).toInt();
        dispositivo = m.captured(2);
        enlace = m_carpeta + QStringLiteral("/puertos/COM") + m.captured(1);
        return true;
    }

    QString m_carpeta;
    QString m_memoria;
    QProcess m_proceso;
    QByteArray m_salida; ///< what the sign wrote on its output that no call has read yet
    int m_fd = -1;
};

/// The handshakes and the closing sequence around the data bytes of a recording that went well.
inline QList<int> sesionCompleta(const QList<int> &datos)
{
    return QList<int>{195, 1, 195, 2} + datos + QList<int>{201, 210, 197};
}

/// Bytes as numbers, to compare with the numbers a test spells.
inline QList<int> enteros(QByteArrayView bytes)
{
    QList<int> lista;
    lista.reserve(bytes.size());
    for (const char c : bytes)
        lista << int(quint8(c));
    return lista;
}
