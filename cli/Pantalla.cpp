/*
 * Writes text whole to a file descriptor and keeps a block of progress bars redrawn in place below
 * the log lines when a terminal shows them. Pantalla chooses, at construction, where log lines go
 * and which terminal, if any, takes the bars. linea() clears the block, writes the line and
 * redraws the block under it. cambio() only starts a single-shot timer, so any number of changes
 * within one interval cost a single drawing, and terminar() draws once more and stops redrawing.
 * m_dibujadas counts the block's lines now on screen, which both borrar() and dibujar() need to
 * move the cursor back over them.
 */
#include "cli/Pantalla.h"

#include "cli/Entorno.h"
#include "shared/core/Archivos.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/ioctl.h>
#include <unistd.h>

namespace cli
{

namespace
{

// The timer's interval: 200 ms gives at most five drawings a second.
constexpr int RefrescoMs = 200;

// Whether what goes to the terminal `fd` may be coloured: the environment does not set
// NO_COLOR to a text.
bool conColor(int fd)
{
    const char *sinColor = std::getenv("NO_COLOR");
    // An empty NO_COLOR counts as unset, so colour stays on.
    return esTerminal(fd) && !(sinColor && *sinColor);
}

void escribirBytes(int fd, const QByteArray &bytes)
{
    qsizetype hecho = 0;
    while (hecho < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + hecho, size_t(bytes.size() - hecho));
        // A write cut short by a signal is tried again; any other failure, or nothing written,
        // drops the rest without a word.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        hecho += n;
    }
}

} // namespace

bool esTerminal(int fd)
{
    if (!::isatty(fd))
        return false;
    const char *term = std::getenv("TERM");
    return !(term && std::strcmp(term, "dumb") == 0);
}

void escribir(int fd, const QString &texto)
{
    escribirBytes(fd, shared::nombreVisible(texto).toUtf8());
}

Pantalla::Pantalla(bool salidaReservada, QObject *parent) : QObject(parent)
{
    const Entorno &e = entorno();
    m_fdLog = salidaReservada ? e.errores : e.salida;
    // The bars prefer a terminal on the standard error; the standard output takes them only when
    // it is not kept for a summary.
    if (esTerminal(e.errores))
        m_fdBarras = e.errores;
    else if (!salidaReservada && esTerminal(e.salida))
        m_fdBarras = e.salida;
    // When log lines and bars share a terminal, each log line must clear the block first, or the
    // next drawing would write over it.
    m_mismaTerminal = m_fdBarras >= 0 && (m_fdBarras == m_fdLog || esTerminal(m_fdLog));
    m_color = m_fdBarras >= 0 && conColor(m_fdBarras);
    m_refresco.setSingleShot(true);
    m_refresco.setInterval(RefrescoMs);
    connect(&m_refresco, &QTimer::timeout, this, &Pantalla::dibujar);
}

Pantalla::~Pantalla() = default;

int Pantalla::columnas() const
{
    winsize w{};
    if (m_fdBarras >= 0 && ::ioctl(m_fdBarras, TIOCGWINSZ, &w) == 0 && w.ws_col > 0)
        return w.ws_col;
    // With no terminal, or a size it does not report, 80 columns are assumed.
    return 80;
}

void Pantalla::linea(const QString &texto)
{
    if (m_mismaTerminal && !m_terminada) {
        borrar();
        escribir(m_fdLog, texto + QLatin1Char('\n'));
        dibujar();
        return;
    }
    escribir(m_fdLog, texto + QLatin1Char('\n'));
}

void Pantalla::cambio()
{
    if (conBarras() && !m_terminada && !m_refresco.isActive())
        m_refresco.start();
}

void Pantalla::terminar()
{
    if (!conBarras() || m_terminada)
        return;
    dibujar();
    m_refresco.stop();
    m_terminada = true;
}

// The block's lines are cleared, the cursor left where the block began.
void Pantalla::borrar()
{
    if (m_dibujadas == 0)
        return;
    // "\r" goes to the first column, ESC[nA moves up n lines and ESC[J clears from there to the
    // end of the screen.
    escribirBytes(m_fdBarras, QByteArrayLiteral("\r\x1b[") + QByteArray::number(m_dibujadas) +
                                  QByteArrayLiteral("A\x1b[J"));
    m_dibujadas = 0;
}

void Pantalla::dibujar()
{
    m_refresco.stop();
    if (!conBarras() || !m_barras || m_terminada)
        return;
    // A line as wide as the terminal would wrap and spoil the count of lines to go back.
    const int ancho = std::max(columnas() - 1, 10);
    QByteArray salida;
    if (m_dibujadas > 0)
        salida +=
            QByteArrayLiteral("\r\x1b[") + QByteArray::number(m_dibujadas) + QByteArrayLiteral("A");
    const QStringList lineas = m_barras(ancho, m_color);
    for (const QString &l : lineas)
        salida += QByteArrayLiteral("\r\x1b[2K") + l.toUtf8() + '\n';
    salida += QByteArrayLiteral("\x1b[J");
    escribirBytes(m_fdBarras, salida);
    m_dibujadas = int(lineas.size());
}

} // namespace cli
