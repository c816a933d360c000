#pragma once

#include "recording/core/Grabador.h"

#include <QTimer>
#include <QWidget>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace recording
{

/// "Grabación": the status window of a recording, with its progress label and the log of the
/// exchange. While a recording runs the main window takes no input and this window cannot be
/// closed; "Cerrar" then gives the main window back.
///
/// The recorder's log lines and progress are kept as they come and shown a few times a second,
/// so that drawing them never delays the next byte on the line.
class frmGraba : public QWidget, public EstadoGrabacion
{
    Q_OBJECT
public:
    explicit frmGraba(QWidget *principal);

    void iniciar() override;
    void setProgreso(const QString &texto) override;
    bool LogLine(const QString &texto, bool nuevaLinea) override;
    void terminar(const Resultado &resultado) override;

    /// The log, lines joined by line feeds.
    QString log();
    QString progreso();
    /// The outcome line under the log; empty while a recording runs.
    QString resultado() const;
    /// Whether a recording is under way (Cerrar is hidden until it ends).
    bool grabando() const { return m_grabando; }

    // Event handlers.
    void cmdCerrar_Click();

Q_SIGNALS:
    /// The window was closed with Cerrar: the main window is in use again.
    void cerrado();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    /// Shows what came since the last time.
    void mostrarPendiente();

    bool m_grabando = false;
    struct Linea {
        QString texto;
        bool nueva;
    };
    QList<Linea> m_logPendiente; ///< log lines not shown yet
    QString m_progresoPendiente;
    bool m_hayProgreso = false;
    QTimer m_refresco;

    QGroupBox *frmEstado;
    QPlainTextEdit *txtLog;
    QLabel *lblResultado;
    QLabel *lblProgreso;
    QPushButton *cmdCerrar;
};

} // namespace recording
