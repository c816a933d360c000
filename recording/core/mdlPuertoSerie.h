#pragma once

#include <QList>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QStringList>

/// The serial link to the sign: strictly stop-and-wait, one byte sent, one byte answered.
namespace recording::mdlPuertoSerie
{

/// Whether COM `n` can be opened and closed again: its device exists here (see
/// dispositivoPuerto), is a serial line and is not in use.
bool PortExists(int n, const QString &carpetaTrabajo);

/// The ports found, and the devices left out because this user may not open them.
struct Busqueda {
    QList<int> puertos;
    QStringList sinPermiso;
};

/// The COM numbers worth trying, in increasing order: with a `puertos` folder every number its
/// entries may have, otherwise those of the serial devices the system reports; a number that
/// names no device here (the system console among them) is left out.
QList<int> candidatos(const QString &carpetaTrabajo);

/// The COM numbers 1 to 255 that PortExists accepts, in increasing order. With a `puertos`
/// folder, its entries; otherwise only the serial devices the system reports are tried.
Busqueda buscarPuertos(const QString &carpetaTrabajo);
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
    ~MSComm() override;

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
    /// Opens COM CommPort with the settings, or closes it. False, with errorString() and
    /// fallo(), when the port does not exist here or cannot be opened. The device is held
    /// for this port alone while it is open: another port that names the same device, through
    /// any link and in any process, is refused as busy (Fallo::Ocupado). Once open, the driver is
    /// asked to pass each byte on as it arrives (USB adapters otherwise hold them for
    /// milliseconds); a driver that cannot is used as it is.
    bool setPortOpen(bool open);
    QString errorString() const { return m_error; }

    /// Why the last opening failed.
    enum class Fallo { Ninguno, NoExiste, SinPermiso, Ocupado, NoEsSerie };
    Fallo fallo() const { return m_fallo; }
    /// Whether the driver took the request to pass bytes on at once.
    bool bajaLatencia() const { return m_bajaLatencia; }
    /// Whether the open line went away (the adapter pulled out, the other end closed): the
    /// port was closed then.
    bool perdida() const { return m_perdida; }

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
    /// The path of the device the last opening tried; empty when its number named none.
    QString ruta() const { return m_ruta; }
    const QSerialPort &puerto() const { return m_port; }

Q_SIGNALS:
    /// A byte was received (RThreshold 1).
    void OnComm();
    /// Bytes sent have left the send buffer.
    void escrito();
    /// The open line went away and the port was closed.
    void lineaPerdida();

private:
    static Fallo clasificar(QSerialPort::SerialPortError error, const QString &device);
    bool tomarDispositivo(const QString &device);
    void soltarDispositivo();
    bool pedirBajaLatencia();

    QString m_carpetaTrabajo;
    QString m_settings;
    QSerialPort m_port;
    QString m_error;
    QString m_ruta;
    Fallo m_fallo = Fallo::Ninguno;
    bool m_bajaLatencia = false;
    bool m_perdida = false;
    int m_cerrojo = -1; ///< a descriptor of the open port's device, holding its lock
};

} // namespace recording
