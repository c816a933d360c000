#include "recording/core/mdlPuertoSerie.h"

#include "recording/core/Puertos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

#include <QHash>
#include <QSerialPortInfo>

#ifdef Q_OS_LINUX
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace recording::mdlPuertoSerie
{

bool PortExists(int n, const QString &carpetaTrabajo)
{
    MSComm control(carpetaTrabajo);
    control.CommPort = n;
    if (!control.setPortOpen(true))
        return false;
    return control.setPortOpen(false);
}

QList<int> candidatos(const QString &carpetaTrabajo)
{
    QList<int> numeros;
    if (QFileInfo(QDir(carpetaTrabajo).filePath(QStringLiteral("puertos"))).isDir()) {
        for (int n = MinPort; n <= MaxPort; ++n)
            numeros << n;
    } else {
        // Trying every name a COM number may stand for costs an opening each; the system
        // knows which serial devices there are.
        for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
            if (const int n = numeroDeDispositivo(info.systemLocation()); n != 0)
                numeros << n;
        }
        std::sort(numeros.begin(), numeros.end());
        numeros.erase(std::unique(numeros.begin(), numeros.end()), numeros.end());
    }
    numeros.removeIf(
        [&carpetaTrabajo](int n) { return dispositivoPuerto(n, carpetaTrabajo).isEmpty(); });
    return numeros;
}

Busqueda buscarPuertos(const QString &carpetaTrabajo)
{
    Busqueda busqueda;
    MSComm control(carpetaTrabajo);
    for (int n : candidatos(carpetaTrabajo)) {
        control.CommPort = n;
        if (control.setPortOpen(true)) {
            if (control.setPortOpen(false))
                busqueda.puertos << n;
        } else if (control.fallo() == MSComm::Fallo::SinPermiso) {
            busqueda.sinPermiso << control.ruta();
        }
    }
    return busqueda;
}

QList<int> FindPorts(const QString &carpetaTrabajo)
{
    return buscarPuertos(carpetaTrabajo).puertos;
}

} // namespace recording::mdlPuertoSerie

namespace recording
{

MSComm::MSComm(const QString &carpetaTrabajo, QObject *parent)
    : QObject(parent), m_carpetaTrabajo(carpetaTrabajo)
{
    setSettings(QStringLiteral("9600,N,8,1"));
    connect(&m_port, &QSerialPort::readyRead, this, &MSComm::OnComm);
    connect(&m_port, &QSerialPort::bytesWritten, this, &MSComm::escrito);
    // A line that goes away (an adapter pulled out, the other end closed) reads as an error or
    // as the end of the data, again at every notification: it is closed here, so that nothing
    // keeps polling it, and the waiting sender times out.
    connect(&m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        if ((e == QSerialPort::ResourceError || e == QSerialPort::ReadError ||
             e == QSerialPort::WriteError) &&
            m_port.isOpen()) {
            m_error = m_port.errorString();
            m_perdida = true;
            m_port.close();
            soltarDispositivo();
            Q_EMIT lineaPerdida();
        }
    });
}

MSComm::~MSComm()
{
    if (m_port.isOpen())
        m_port.close();
    soltarDispositivo();
}

bool MSComm::setSettings(const QString &settings)
{
    const QStringList parts = settings.split(QLatin1Char(','));
    if (parts.size() != 4)
        return false;
    bool okBaud = false, okData = false;
    const int baud = parts[0].trimmed().toInt(&okBaud);
    const int data = parts[2].trimmed().toInt(&okData);
    const QString parity = parts[1].trimmed().toUpper();
    const QString stop = parts[3].trimmed();
    static const QHash<QString, QSerialPort::Parity> parities = {
        {QStringLiteral("N"), QSerialPort::NoParity},
        {QStringLiteral("E"), QSerialPort::EvenParity},
        {QStringLiteral("O"), QSerialPort::OddParity},
        {QStringLiteral("M"), QSerialPort::MarkParity},
        {QStringLiteral("S"), QSerialPort::SpaceParity}};
    static const QHash<QString, QSerialPort::StopBits> stops = {
        {QStringLiteral("1"), QSerialPort::OneStop},
        {QStringLiteral("1.5"), QSerialPort::OneAndHalfStop},
        {QStringLiteral("2"), QSerialPort::TwoStop}};
    if (!okBaud || baud <= 0 || !okData || data < 5 || data > 8 || !parities.contains(parity) ||
        !stops.contains(stop))
        return false;
    m_port.setBaudRate(baud);
    m_port.setDataBits(QSerialPort::DataBits(data));
    m_port.setParity(parities.value(parity));
    m_port.setStopBits(stops.value(stop));
    m_settings = settings;
    return true;
}

void MSComm::setInBufferSize(int bytes)
{
    m_port.setReadBufferSize(bytes);
}

void MSComm::setHandshaking(int mode)
{
    m_port.setFlowControl(mode == 0   ? QSerialPort::NoFlowControl
                          : mode == 1 ? QSerialPort::SoftwareControl
                                      : QSerialPort::HardwareControl);
}

bool MSComm::setPortOpen(bool open)
{
    m_error.clear();
    m_fallo = Fallo::Ninguno;
    if (!open) {
        if (m_port.isOpen())
            m_port.close();
        soltarDispositivo();
        return true;
    }
    if (m_port.isOpen())
        return true;
    const QString device = dispositivoPuerto(CommPort, m_carpetaTrabajo);
    m_ruta = device;
    if (device.isEmpty()) {
        m_error = QStringLiteral("no existe en este equipo");
        m_fallo = Fallo::NoExiste;
        return false;
    }
    if (!tomarDispositivo(device)) {
        m_error = QStringLiteral("en uso por otro programa");
        m_fallo = Fallo::Ocupado;
        return false;
    }
    m_port.setPortName(device);
    if (!m_port.open(QIODevice::ReadWrite)) {
        soltarDispositivo();
        m_error = m_port.errorString();
        m_fallo = clasificar(m_port.error(), device);
        return false;
    }
    m_perdida = false;
    m_bajaLatencia = pedirBajaLatencia();
    return true;
}

// The serial port reports a busy device and a forbidden one alike; the device's permissions
// tell them apart.
MSComm::Fallo MSComm::clasificar(QSerialPort::SerialPortError error, const QString &device)
{
    if (error == QSerialPort::DeviceNotFoundError)
        return Fallo::NoExiste;
#ifdef Q_OS_UNIX
    if (::access(QFile::encodeName(device).constData(), R_OK | W_OK) != 0 && errno == EACCES)
        return Fallo::SinPermiso;
#endif
    return error == QSerialPort::PermissionError ? Fallo::Ocupado : Fallo::NoEsSerie;
}

// One recorder per device, whatever name opened it: a link in one working folder and another
// link elsewhere, or the device's own path, all reach the same device, and the exclusive-open
// flag the serial port sets does not hold for root. A lock on the device itself does: it is
// taken on a descriptor of its own before the serial port touches the line (so a refused
// opening changes nothing of the holder's), refused while another opening of the device holds
// it, and dropped by the kernel when the port closes or its process dies. A device that cannot
// be opened here is left to the serial port to report; one that takes no lock is used as it is.
bool MSComm::tomarDispositivo(const QString &device)
{
#ifdef Q_OS_UNIX
    soltarDispositivo();
    const int fd =
        ::open(QFile::encodeName(device).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return true;
    int r = 0;
    do {
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        return false;
    }
    m_cerrojo = fd;
#else
    Q_UNUSED(device);
#endif
    return true;
}

void MSComm::soltarDispositivo()
{
#ifdef Q_OS_UNIX
    if (m_cerrojo >= 0)
        ::close(m_cerrojo);
#endif
    m_cerrojo = -1;
}

// USB serial adapters hold what they receive for up to 16 ms before passing it on, which
// makes a byte-by-byte echo several times slower than the line. Pseudo-terminals and many
// drivers refuse the request; the port then works as it is.
bool MSComm::pedirBajaLatencia()
{
#ifdef Q_OS_LINUX
    const int fd = int(m_port.handle());
    serial_struct serie{};
    if (fd < 0 || ::ioctl(fd, TIOCGSERIAL, &serie) != 0)
        return false;
    if (serie.flags & ASYNC_LOW_LATENCY)
        return true;
    serie.flags |= ASYNC_LOW_LATENCY;
    return ::ioctl(fd, TIOCSSERIAL, &serie) == 0;
#else
    return false;
#endif
}

void MSComm::Output(const QByteArray &bytes)
{
    if (!m_port.isOpen())
        return;
    m_port.write(bytes);
    m_port.flush();
}

int MSComm::OutBufferCount() const
{
    return m_port.isOpen() ? int(m_port.bytesToWrite()) : 0;
}

int MSComm::InBufferCount() const
{
    return m_port.isOpen() ? int(m_port.bytesAvailable()) : 0;
}

QByteArray MSComm::Input()
{
    return m_port.isOpen() ? m_port.read(InputLen) : QByteArray();
}

void MSComm::descartarEntrada()
{
    if (!m_port.isOpen())
        return;
    m_port.clear(QSerialPort::Input);
    m_port.readAll();
}

} // namespace recording
