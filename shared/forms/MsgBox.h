#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>

class QWidget;

namespace shared
{

/// Ok: "Aceptar". YesNo: "Sí" / "No". YesNoCancel: "Sí" / "No" / "Cancelar".
/// SaveDiscardCancel: "Guardar" / "Descartar" / "Cancelar".
/// OkOpenFolder: "Aceptar" / "Abrir carpeta", after a file was written somewhere.
enum class MsgBoxButtons { Ok, YesNo, YesNoCancel, SaveDiscardCancel, OkOpenFolder };
enum class MsgBoxResult { Ok, Yes, No, Cancel, Save, Discard, OpenFolder };

struct MsgBoxCall {
    QString prompt;
    QString title;
    MsgBoxButtons buttons = MsgBoxButtons::Ok;
    MsgBoxResult defaultButton = MsgBoxResult::Ok;
    /// What the box leaves in view, if anything (MsgBoxDejandoVer).
    const QWidget *aLaVista = nullptr;
};

/// Every message box of the programs goes through here: no icon, the given buttons, and the
/// program's title unless another title is given. Yes (or Guardar) is the default button of a
/// question unless `defaultButton` names another; Escape answers No, or Cancelar where there is
/// one.
MsgBoxResult MsgBox(QWidget *parent, const QString &prompt,
                    MsgBoxButtons buttons = MsgBoxButtons::Ok, const QString &title = {},
                    MsgBoxResult defaultButton = MsgBoxResult::Yes);

/// An "Aceptar" box that leaves `aLaVista` in view: it opens just below it where the screen
/// has room, otherwise just above it, instead of over the middle of the window, so that what
/// the window says there can be read beside the box.
void MsgBoxDejandoVer(QWidget *parent, const QString &prompt, const QWidget *aLaVista);

/// Where a box of `caja` (its frame included) goes so as not to cover `aLaVista`: centred
/// across `ventana`, just below `aLaVista` where it fits within `pantalla`, otherwise just
/// above, otherwise on the side with more room; always within `pantalla`.
QPoint lugarDejandoVer(QSize caja, const QRect &ventana, const QRect &aLaVista,
                       const QRect &pantalla);

/// The title of boxes that give none ("Glifora", "Pasacor").
void setProgramTitle(const QString &title);
QString programTitle();

/// Replaces the boxes by a function that answers them (tests); an empty function restores
/// the real boxes.
using MsgBoxResponder = std::function<MsgBoxResult(const MsgBoxCall &)>;
void setMsgBoxResponder(MsgBoxResponder responder);

} // namespace shared
