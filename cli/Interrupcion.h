#pragma once

#include <QObject>

class QSocketNotifier;

namespace cli
{

/// Ctrl+C (SIGINT) and SIGTERM, turned into a signal of the event loop. The handler only
/// writes the signal's number into a socket pair, which the loop watches; nothing else runs
/// inside it. After the first one, the signals take their usual effect again, so that a second
/// Ctrl+C ends the program at once. One at a time; the previous handlers come back when it
/// is destroyed.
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
};

} // namespace cli
