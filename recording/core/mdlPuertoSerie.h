#pragma once

#include <QList>
#include <QObject>
#include <QSerialPort>
#include <QString>

/// The serial link to the sign: strictly stop-and-wait, one byte sent, one byte answered.
namespace recording::mdlPuertoSerie
{

/// Whether COM `n` can be opened and closed again: its device exists here (see
/// dispositivoPuerto), is a serial line and is not in use.
bool PortExists(int n, const QString &carpetaTrabajo);

/// The COM numbers 1 to 255 that PortExists accepts, in increasing order.
QList<int> FindPorts(const QString &carpetaTrabajo);

} // namespace recording::mdlPuertoSerie

namespace recording
{

/// The serial control: a COM number, its settings, opening and closing, one byte out, the
/// bytes received read one at a time and a signal for each arrival. COM numbers name devices
/// through dispositivoPuerto, against the working folder.
class MSComm : public QObject
{
    Q_OBJECT
public:
    explicit MSComm(const QString &carpetaTrabajo, QObject *parent = nullptr);

    int CommPort = 0;
    /// "baud,parity,data bits,stop bits", parity N, E, O, M or S; false when not of that form.
    bool setSettings(const QString &settings);
    QString Settings() const { return m_settings; }
    void setInBufferSize(int bytes);
    /// 0 none, 1 XON/XOFF, 2 RTS/CTS (3, both, is taken as RTS/CTS).
    void setHandshaking(int mode);
    int RThreshold = 1; ///< a receive event for every byte
    int SThreshold = 0; ///< no send events
    int InputLen = 1;   ///< each read takes one byte
    int InputMode = 0;  ///< reads return text

    bool PortOpen() const { return m_port.isOpen(); }
    /// Opens COM CommPort with the settings, or closes it. False, with errorString(), when the
    /// port does not exist here or cannot be opened (in use, not a serial line).
    bool setPortOpen(bool open);
    QString errorString() const { return m_error; }

    /// Sends the bytes (nothing when the port is closed).
    void Output(const QByteArray &bytes);
    int OutBufferCount() const;
    int InBufferCount() const;
    /// The next InputLen received bytes; empty when none.
    QByteArray Input();
    /// Throws away what has been received and not read.
    void descartarEntrada();

    /// The device the port names, as opened (tests and the options window show it).
    QString dispositivo() const { return m_port.portName(); }
    const QSerialPort &puerto() const { return m_port; }

Q_SIGNALS:
    /// A byte was received (RThreshold 1).
    void OnComm();
    /// Bytes sent have left the send buffer.
    void escrito();

private:
    QString m_carpetaTrabajo;
    QString m_settings;
    QSerialPort m_port;
    QString m_error;
};

} // namespace recording
