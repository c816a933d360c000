#include "shared/forms/MsgBox.h"

#include <QMessageBox>
#include <QPushButton>

namespace shared
{
namespace
{

QString &titleStore()
{
    static QString title;
    return title;
}

MsgBoxResponder &responderStore()
{
    static MsgBoxResponder responder;
    return responder;
}

} // namespace

void setProgramTitle(const QString &title)
{
    titleStore() = title;
}

QString programTitle()
{
    return titleStore();
}

void setMsgBoxResponder(MsgBoxResponder responder)
{
    responderStore() = std::move(responder);
}

MsgBoxResult MsgBox(QWidget *parent, const QString &prompt, MsgBoxButtons buttons,
                    const QString &title, MsgBoxResult defaultButton)
{
    MsgBoxCall call{prompt, title.isEmpty() ? programTitle() : title, buttons,
                    buttons == MsgBoxButtons::Ok ? MsgBoxResult::Ok : defaultButton};
    if (responderStore())
        return responderStore()(call);

    QMessageBox box(QMessageBox::NoIcon, call.title, call.prompt, QMessageBox::NoButton, parent);
    if (buttons == MsgBoxButtons::Ok) {
        box.setDefaultButton(box.addButton(QStringLiteral("Aceptar"), QMessageBox::AcceptRole));
        box.exec();
        return MsgBoxResult::Ok;
    }
    QPushButton *yes = box.addButton(QStringLiteral("&Sí"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    box.setDefaultButton(call.defaultButton == MsgBoxResult::No ? no : yes);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes ? MsgBoxResult::Yes : MsgBoxResult::No;
}

} // namespace shared
