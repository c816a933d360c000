#pragma once

#include <QObject>

class QSocketNotifier;

namespace cli
{

/// Ctrl+C (SIGINT), SIGTERM and SIGHUP (the terminal closed, the SSH session ended), turned
/// into one signal of the event loop. The handler only writes the signal's number into a socket
/// pair, which the loop watches; nothing else runs inside it. After the first one, SIGINT and
/// SIGTERM take their usual effect again, so that a second Ctrl+C ends the program at once;
/// further SIGHUPs change nothing. SIGHUP is left alone where it is ignored (nohup). One at a
/// time; the previous handlers come back when it is destroyed.
class Interrupcion : public QObject
{
    Q_OBJECT
public:
    explicit Interrupcion(QObject *parent = nullptr);
    ~Interrupcion() override;

    bool instalada() const { return m_instalada; }

Q_SIGNALS:
    void recibida(int senal);

private:
    void leer();
    void restaurar();

    QSocketNotifier *m_aviso = nullptr;
    bool m_instalada = false;
    bool m_recibida = false;
};

} // namespace cli
