#pragma once

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

/// A pseudo-terminal held open for a test, linked as `link` (for example
/// WORK/puertos/COM4), so that the programs find a serial port there without any machine
/// serial device being opened. The link is removed when the terminal closes.
class PseudoTerminal
{
public:
    explicit PseudoTerminal(const QString &link) : m_link(link)
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
            return;
        const char *slave = ptsname(m_master);
        if (slave && QFile::link(QString::fromLocal8Bit(slave), m_link))
            m_ok = true;
    }
    ~PseudoTerminal()
    {
        QFile::remove(m_link);
        if (m_master >= 0)
            ::close(m_master);
    }
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    bool ok() const { return m_ok; }
    int master() const { return m_master; }

private:
    QString m_link;
    int m_master = -1;
    bool m_ok = false;
};
