/*
 * A window-modal dialog that opens or saves message files (*.fmg) in one folder. mostrarAbrir and
 * mostrarGuardar set DialogForOpen, the caption and the button text, then show the form.
 * cmdAccion_Click completes the typed name, checks it against the listed files, and emits abrir or
 * guardar with the full path and the name. Cancel, Escape and the close box all go through
 * cmdCancelar_Click, which hides the form and emits cerrado.
 */
#include "message/forms/frmArchivo.h"

#include "message/core/mdlArchivos.h"
#include "shared/core/Archivos.h"
#include "shared/forms/Controles.h"
#include "shared/forms/FileListBox.h"
#include "shared/forms/MsgBox.h"

#include <QCloseEvent>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace message
{

using shared::boton;
using shared::control;
using shared::MsgBox;
using shared::MsgBoxButtons;
using shared::MsgBoxResult;

frmArchivo::frmArchivo(QWidget *principal, const QString &messageFolder)
    : QWidget(principal, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_messageFolder(messageFolder)
{
    setObjectName(QStringLiteral("frmArchivo"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(shared::tw(4035), shared::tw(4005));

    filArchivo = control<shared::FileListBox>(this, "filArchivo", 120, 120, 3735, 2820);
    filArchivo->setFolder(m_messageFolder, {QStringLiteral("*.fmg")});
    lblNombre = control<QLabel>(this, "lblNombre", 120, 3120, 2055, 255);
    lblNombre->setText(QStringLiteral("Nombre del archivo (*.fmg)"));
    txtNombre = control<QLineEdit>(this, "txtNombre", 120, 3480, 2535, 375);
    lblNombre->setBuddy(txtNombre);
    cmdAccion = boton(this, "cmdAccion", {}, 2880, 3120, 1095, 375);
    cmdCancelar = boton(this, "cmdCancelar", QStringLiteral("Cancelar"), 2880, 3480, 1095, 375);
    shared::ensanchar(lblNombre);
    // ensanchar may widen the label; it is then capped so it ends 4 pixels short of the action
    // button.
    lblNombre->resize(std::min(lblNombre->width(), cmdAccion->x() - lblNombre->x() - 4),
                      lblNombre->height());

    // Tab goes from the name to the list, then to the two buttons.
    setTabOrder(txtNombre, filArchivo);
    setTabOrder(filArchivo, cmdAccion);
    setTabOrder(cmdAccion, cmdCancelar);

    connect(filArchivo, &shared::FileListBox::fileChosen, this, &frmArchivo::filArchivo_Click);
    connect(filArchivo, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { filArchivo_DblClick(item->text()); });
    connect(cmdAccion, &QPushButton::clicked, this, &frmArchivo::cmdAccion_Click);
    connect(cmdCancelar, &QPushButton::clicked, this, &frmArchivo::cmdCancelar_Click);
    // Enter in the name acts like the action button.
    connect(txtNombre, &QLineEdit::returnPressed, this, &frmArchivo::cmdAccion_Click);
}

void frmArchivo::mostrar()
{
    show();
    raise();
    activateWindow();
    // The list is refreshed at every showing, not only once.
    filArchivo->refresh();
    txtNombre->setFocus();
}

void frmArchivo::mostrarAbrir()
{
    DialogForOpen = true;
    setWindowTitle(QStringLiteral("Abrir archivo de mensaje"));
    cmdAccion->setText(QStringLiteral("Abrir"));
    // Opening starts with an empty name; saving keeps the last text unless a message name is
    // given.
    txtNombre->clear();
    mostrar();
}

void frmArchivo::mostrarGuardar(const QString &nombreMensaje)
{
    DialogForOpen = false;
    setWindowTitle(QStringLiteral("Guardar mensaje"));
    cmdAccion->setText(QStringLiteral("Guardar"));
    if (!nombreMensaje.isEmpty())
        txtNombre->setText(nombreMensaje);
    mostrar();
}

void frmArchivo::filArchivo_Click(const QString &nombre)
{
    txtNombre->setText(nombre);
}

void frmArchivo::filArchivo_DblClick(const QString &nombre)
{
    // A double click fills the name and acts at once, with the same checks as the button.
    filArchivo_Click(nombre);
    cmdAccion_Click();
}

void frmArchivo::cmdCancelar_Click()
{
    hide();
    Q_EMIT cerrado();
}

void frmArchivo::cmdAccion_Click()
{
    if (txtNombre->text().isEmpty()) {
        MsgBox(this, QStringLiteral("Debe escribir un nombre de archivo."));
        txtNombre->setFocus();
        return;
    }
    // The completed name is written back, so the user sees the name that was used.
    const QString nombre = mdlArchivos::completarNombre(txtNombre->text());
    txtNombre->setText(nombre);
    const QString path = QDir(m_messageFolder).filePath(nombre);
    // Existence is judged against the names in the list, not by a look at the disk.
    const bool existe = mdlArchivos::ExisteMensaje(nombre, filArchivo->fileNames());

    if (DialogForOpen) {
        if (!existe) {
            MsgBox(this, QStringLiteral("El nombre de archivo escrito no existe."));
            return;
        }
        // The form is hidden and cerrado emitted before abrir, so cerrado's receivers run first.
        cmdCancelar_Click();
        Q_EMIT abrir(path, nombre);
    } else {
        // Message files live in the message folder only.
        if (!shared::esNombreSimple(nombre)) {
            MsgBox(this, QStringLiteral("El nombre de archivo no puede contener los caracteres "
                                        "/ ni \\."));
            txtNombre->setFocus();
            return;
        }
        // Overwriting is asked only for a name already listed; No leaves the form open.
        if (existe &&
            MsgBox(this, QStringLiteral("El archivo existe, desea sobreescribirlo?"),
                   MsgBoxButtons::YesNo, QStringLiteral("Sobreescribir?")) == MsgBoxResult::No)
            return;
        // The form stays shown after guardar; this handler does not hide it.
        Q_EMIT guardar(path, nombre);
    }
}

// A close box, where the desktop gives one anyway, acts as "Cancelar".
void frmArchivo::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps Qt from closing the widget; cmdCancelar_Click hides it instead.
    event->ignore();
    cmdCancelar_Click();
}

void frmArchivo::keyPressEvent(QKeyEvent *event)
{
    // Escape cancels like the button; every other key goes to QWidget.
    if (event->key() == Qt::Key_Escape) {
        cmdCancelar_Click();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace message
