#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace cli
{

/// Writes a program's lines straight to a file descriptor, whole, unbuffered. The bytes of a
/// file's name that are not UTF-8 show as U+FFFD (shared::nombreVisible).
void escribir(int fd, const QString &texto);

/// Whether `fd` shows what is written to it as a terminal does (not a "dumb" one).
bool esTerminal(int fd);

/// The output of recordings under way. Log lines go out as they come, each whole, on the
/// standard output (or the standard error when the standard output is kept for a summary).
/// When a terminal shows the output, a block of progress bars stands below them and is drawn
/// again in place (ANSI), at most five times a second; otherwise there are only plain lines,
/// with no escape codes. The bars are coloured unless the environment sets NO_COLOR to a
/// text. The outputs are those of the run under way (entorno()).
class Pantalla : public QObject
{
    Q_OBJECT
public:
    /// `salidaReservada`: the standard output is kept for a summary that follows (--json): log
    /// lines go to the standard error, and bars only to a terminal there.
    explicit Pantalla(bool salidaReservada, QObject *parent = nullptr);
    ~Pantalla() override;

    /// Whether progress bars are drawn: one of the outputs is a terminal (not a "dumb" one).
    bool conBarras() const { return m_fdBarras >= 0; }

    /// The lines of the bar block, for a terminal `columnas` wide (each at most that wide, not
    /// counting escape codes), coloured or not. The width is asked of the terminal at each
    /// drawing, so that the bars follow it when it is resized.
    void setBarras(std::function<QStringList(int columnas, bool color)> barras)
    {
        m_barras = std::move(barras);
    }

    /// A log line.
    void linea(const QString &texto);
    /// The bars changed: they are drawn again soon.
    void cambio();
    /// Draws the bars one last time and leaves them standing; later lines go below them.
    void terminar();

private:
    void dibujar();
    void borrar();
    int columnas() const;

    std::function<QStringList(int, bool)> m_barras;
    int m_fdLog = 1;
    int m_fdBarras = -1;
    bool m_mismaTerminal = false; ///< log lines and bars share a terminal
    bool m_color = false;         ///< the bars may be coloured
    int m_dibujadas = 0;          ///< lines of the bar block on the screen now
    bool m_terminada = false;
    QTimer m_refresco;
};

} // namespace cli
