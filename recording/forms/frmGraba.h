#pragma once

#include "recording/core/Grabador.h"
#include "shared/forms/Anclas.h"

#include <QTimer>
#include <QWidget>

#include <functional>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace recording
{

/// "Grabación": the status window of a recording, with its progress label, the log of the
/// exchange and a bar of the bytes sent. Each figure names what it counts: beside the label,
/// which counts the text being sent, the part it belongs to ("Párrafo 2 de 6"); on the bar, the
/// whole message ("Mensaje: 47 de 620 bytes"). While a recording runs the main window takes no
/// input and this window cannot be closed, only cancelled; "Cerrar" then gives the main window
/// back. At the end a line under the log tells whether the sign took the message, in green when it
/// did and in red when it did not.
///
/// The recorder's log lines and progress are kept as they come and shown a few times a second,
/// so that drawing them never delays the next byte on the line.
///
/// The window can grow: the log takes the room, the rest follows the bottom and right edges.
class frmGraba : public QWidget, public EstadoGrabacion
{
    Q_OBJECT
public:
    explicit frmGraba(QWidget *principal);

    void iniciar() override;
    void setProgreso(const QString &texto) override;
    void setParte(const QString &parte) override;
    bool LogLine(const QString &texto, bool nuevaLinea) override;
    void terminar(const Resultado &resultado) override;
    void setAvance(const Avance &avance) override;
    void setCancelar(std::function<void()> cancelar) override;
    /// The recording that ended found its port gone because the virtual sign was closed: the
    /// advice says so and "Iniciar el cartel virtual" runs `iniciar` (which starts it and
    /// records again). Until the next recording.
    void ofrecerCartelVirtual(std::function<void()> iniciar);

    /// The log, lines joined by line feeds.
    QString log();
    QString progreso();
    /// What the progress label counts, as shown beside it; empty when nothing is named.
    QString parte();
    /// The bar's words.
    QString textoBarra();
    /// The advice under the log, whole; empty while a recording runs.
    QString resultado() const { return m_consejo.texto; }
    /// Whether the recording shown ended with the message in the sign, without errors.
    bool grabado() const { return m_consejo.grabado; }
    /// Whether a recording is under way (Cerrar is hidden until it ends).
    bool grabando() const { return m_grabando; }

    // Event handlers.
    void cmdCerrar_Click();
    void cmdCancelar_Click();
    void cmdIniciarCartel_Click();

Q_SIGNALS:
    /// The window was closed with Cerrar: the main window is in use again.
    void cerrado();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    /// Shows what came since the last time.
    void mostrarPendiente();
    /// The advice in its line, in its colour, cut short with "…" when it does not fit.
    void mostrarConsejo();
    /// The progress label beside the part's name, or in its place when there is none.
    void colocarProgreso();

    bool m_grabando = false;
    struct Linea {
        QString texto;
        bool nueva;
    };
    QList<Linea> m_logPendiente; ///< log lines not shown yet
    QString m_progresoPendiente;
    bool m_hayProgreso = false;
    QString m_partePendiente;
    bool m_hayParte = false;
    Avance m_avance;
    bool m_hayAvance = false;
    Consejo m_consejo;
    std::function<void()> m_cancelar;
    std::function<void()> m_iniciarCartel;
    QTimer m_refresco;
    shared::Anclas m_anclas;

    QGroupBox *frmEstado;
    QPlainTextEdit *txtLog;
    QLabel *lblResultado;
    QProgressBar *barProgreso;
    QLabel *lblParrafo;
    QLabel *lblProgreso;
    QPushButton *cmdCerrar;
    QPushButton *cmdCancelar;
    QPushButton *cmdIniciarCartel;
};

} // namespace recording
