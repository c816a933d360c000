#pragma once

#include "recording/core/mdlPuertoSerie.h"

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
class frmGraba : public QWidget, public EstadoGrabacion
{
    Q_OBJECT
public:
    explicit frmGraba(QWidget *principal);

    void iniciar() override;
    void setProgreso(const QString &texto) override;
    bool LogLine(const QString &texto, bool nuevaLinea) override;
    void terminar() override;

    /// The log, lines joined by line feeds.
    QString log() const;
    QString progreso() const;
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
    bool m_grabando = false;

    QGroupBox *frmEstado;
    QPlainTextEdit *txtLog;
    QLabel *lblProgreso;
    QPushButton *cmdCerrar;
};

} // namespace recording
