#include "recording/core/mdlPuertoSerie.h"

#include "recording/core/Puertos.h"

#include <QHash>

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

QList<int> FindPorts(const QString &carpetaTrabajo)
{
    QList<int> found;
    for (int n = MinPort; n <= MaxPort; ++n) {
        if (PortExists(n, carpetaTrabajo))
            found << n;
    }
    return found;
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
            m_port.close();
        }
    });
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
    if (!open) {
        if (m_port.isOpen())
            m_port.close();
        return true;
    }
    if (m_port.isOpen())
        return true;
    const QString device = dispositivoPuerto(CommPort, m_carpetaTrabajo);
    if (device.isEmpty()) {
        m_error = QStringLiteral("no existe en este equipo");
        return false;
    }
    m_port.setPortName(device);
    if (!m_port.open(QIODevice::ReadWrite)) {
        m_error = m_port.errorString();
        return false;
    }
    return true;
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
