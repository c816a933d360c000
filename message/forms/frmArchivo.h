#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace shared
{
class FileListBox;
}

namespace message
{

class frmPasacor;

/// The small window in which a message file of the message folder is named, to open it or
/// to save the message under that name. While it is up the main window takes no input.
class frmArchivo : public QWidget
{
    Q_OBJECT
public:
    frmArchivo(frmPasacor *principal, const QString &messageFolder);

    /// True while the dialog serves "Abrir", false while it serves "Guardar Como".
    bool DialogForOpen = true;

    /// Shown by "Abrir": the name box emptied.
    void mostrarAbrir();
    /// Shown by "Guardar Como": the name box takes the message's name when it has one,
    /// otherwise keeps what it last held.
    void mostrarGuardar(const QString &nombreMensaje);

    // Event handlers.
    void filArchivo_Click(const QString &nombre);
    void filArchivo_DblClick(const QString &nombre);
    void cmdCancelar_Click();
    void cmdAccion_Click();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void mostrar();

    frmPasacor *m_principal;
    QString m_messageFolder;

    shared::FileListBox *filArchivo;
    QLabel *lblNombre;
    QLineEdit *txtNombre;
    QPushButton *cmdAccion;
    QPushButton *cmdCancelar;
};

} // namespace message
