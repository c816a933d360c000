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

/// The small window in which a message file of the message folder is named, to open it or
/// to save the message under that name. While it is up the main window takes no input. It
/// tells the main window what the user chose through its signals.
class frmArchivo : public QWidget
{
    Q_OBJECT
public:
    frmArchivo(QWidget *principal, const QString &messageFolder);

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

Q_SIGNALS:
    /// Open mode: the dialog has closed; the message file `path`, named `nombre`, is to be read.
    void abrir(const QString &path, const QString &nombre);
    /// Save mode: the message is to be written to `path`, named `nombre`. The dialog is still
    /// up; its owner stores the paragraph in the editor, closes it (cmdCancelar_Click) and
    /// writes the file.
    void guardar(const QString &path, const QString &nombre);
    /// The dialog closed: the main window is in use again.
    void cerrado();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void mostrar();

    QString m_messageFolder;

    shared::FileListBox *filArchivo;
    QLabel *lblNombre;
    QLineEdit *txtNombre;
    QPushButton *cmdAccion;
    QPushButton *cmdCancelar;
};

} // namespace message
