#pragma once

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
};

/// Every message box of the programs goes through here: no icon, the given buttons, and the
/// program's title unless another title is given. Yes (or Guardar) is the default button of a
/// question unless `defaultButton` names another; Escape answers No, or Cancelar where there is
/// one.
MsgBoxResult MsgBox(QWidget *parent, const QString &prompt,
                    MsgBoxButtons buttons = MsgBoxButtons::Ok, const QString &title = {},
                    MsgBoxResult defaultButton = MsgBoxResult::Yes);

/// The title of boxes that give none ("Glifora", "Pasacor").
void setProgramTitle(const QString &title);
QString programTitle();

/// Replaces the boxes by a function that answers them (tests); an empty function restores
/// the real boxes.
using MsgBoxResponder = std::function<MsgBoxResult(const MsgBoxCall &)>;
void setMsgBoxResponder(MsgBoxResponder responder);

} // namespace shared
