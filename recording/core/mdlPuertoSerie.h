#pragma once

#include <QList>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>

#include <functional>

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

private:
    QString m_carpetaTrabajo;
    QString m_settings;
    QSerialPort m_port;
    QString m_error;
};

/// What a recording needs of its status window.
class EstadoGrabacion
{
public:
    virtual ~EstadoGrabacion() = default;
    /// Takes the main window out of use, shows the status window, hides its Cerrar button and
    /// empties its log.
    virtual void iniciar() = 0;
    virtual void setProgreso(const QString &texto) = 0;
    /// Appends `texto` to the log, on a new line or not; the last line stays in view.
    virtual bool LogLine(const QString &texto, bool nuevaLinea) = 0;
    /// Shows the Cerrar button and gives it the focus.
    virtual void terminar() = 0;
};

/// The link's state for the life of the program: the control MSComm1, the 100 ms timer
/// Timer1 that never stops, the byte last received and the error flags of the recordings.
/// Its waits let events run (they never spin): the receive and tick handlers run meanwhile.
class PuertoSerie : public QObject
{
    Q_OBJECT
public:
    static constexpr int TickMs = 100;
    static constexpr int DefaultReplyTimeoutTicks = 10;
    static constexpr qint16 MaxTicks = 10000;
    static constexpr qint16 TicksAfterMax = 10;

    /// Gives MSComm1 its settings ("9600,N,8,1", 1024-byte receive buffer, no flow control,
    /// an event per byte) and starts Timer1.
    explicit PuertoSerie(const QString &carpetaTrabajo, QObject *parent = nullptr);

    MSComm MSComm1;
    QTimer Timer1;
    qint16 ReceivedByte = 0;
    qint16 TickCount = 0;
    qint16 ReplyTimeoutTicks = DefaultReplyTimeoutTicks;
    bool CharErrorFlag = false;
    bool RecordingErrorFlag = false;

    /// Where failures are logged: the recording's status window.
    void setEstado(EstadoGrabacion *estado) { m_estado = estado; }

    /// Sends `b` and waits for its echo. False only when no answer came in time; a wrong echo
    /// is logged, sets both error flags and gives true.
    bool SendAndCompare(int b);
    /// Sends `b` and gives the answer 0-255, or -1 when none came in time.
    int SendAndRead(int b);
    /// Lets events run for `ticks` ticks of Timer1 (1 tick: at most 100 ms).
    void esperar(int ticks);

    // Event handlers.
    void MSComm1_OnComm();
    void Timer1_Timer();

private:
    /// Steps 1-4 of an exchange: the answer, or -1 after logging the time-out.
    int intercambio(int b);
    void logLine(const QString &texto);
    static void dejarCorrerEventos();

    EstadoGrabacion *m_estado = nullptr;
};

} // namespace recording
