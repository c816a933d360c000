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
                    buttons == MsgBoxButtons::Ok || buttons == MsgBoxButtons::OkOpenFolder
                        ? MsgBoxResult::Ok
                        : defaultButton};
    if (responderStore())
        return responderStore()(call);

    QMessageBox box(QMessageBox::NoIcon, call.title, call.prompt, QMessageBox::NoButton, parent);
    if (buttons == MsgBoxButtons::Ok) {
        box.setDefaultButton(box.addButton(QStringLiteral("Aceptar"), QMessageBox::AcceptRole));
        box.exec();
        return MsgBoxResult::Ok;
    }
    struct Boton {
        QString texto;
        QMessageBox::ButtonRole papel;
        MsgBoxResult respuesta;
    };
    QList<Boton> botones;
    switch (buttons) {
    case MsgBoxButtons::Ok:
        break;
    case MsgBoxButtons::YesNo:
        botones = {{QStringLiteral("&Sí"), QMessageBox::YesRole, MsgBoxResult::Yes},
                   {QStringLiteral("&No"), QMessageBox::NoRole, MsgBoxResult::No}};
        break;
    case MsgBoxButtons::YesNoCancel:
        botones = {{QStringLiteral("&Sí"), QMessageBox::YesRole, MsgBoxResult::Yes},
                   {QStringLiteral("&No"), QMessageBox::NoRole, MsgBoxResult::No},
                   {QStringLiteral("Cancelar"), QMessageBox::RejectRole, MsgBoxResult::Cancel}};
        break;
    case MsgBoxButtons::SaveDiscardCancel:
        botones = {
            {QStringLiteral("&Guardar"), QMessageBox::AcceptRole, MsgBoxResult::Save},
            {QStringLiteral("&Descartar"), QMessageBox::DestructiveRole, MsgBoxResult::Discard},
            {QStringLiteral("Cancelar"), QMessageBox::RejectRole, MsgBoxResult::Cancel}};
        break;
    case MsgBoxButtons::OkOpenFolder:
        botones = {
            {QStringLiteral("Aceptar"), QMessageBox::AcceptRole, MsgBoxResult::Ok},
            {QStringLiteral("Abrir &carpeta"), QMessageBox::ActionRole, MsgBoxResult::OpenFolder}};
        break;
    }
    QList<QPushButton *> pulsables;
    for (const Boton &b : std::as_const(botones))
        pulsables.append(box.addButton(b.texto, b.papel));
    const auto boton = [&](MsgBoxResult r) -> QPushButton * {
        for (qsizetype i = 0; i < botones.size(); ++i) {
            if (botones[i].respuesta == r)
                return pulsables[i];
        }
        return nullptr;
    };
    QPushButton *porDefecto = boton(call.defaultButton);
    box.setDefaultButton(porDefecto ? porDefecto : pulsables.first());
    QPushButton *escape = boton(MsgBoxResult::Cancel);
    if (!escape)
        escape = boton(MsgBoxResult::No);
    box.setEscapeButton(escape ? escape : boton(MsgBoxResult::Ok));
    box.exec();
    for (qsizetype i = 0; i < botones.size(); ++i) {
        if (box.clickedButton() == pulsables[i])
            return botones[i].respuesta;
    }
    // Closed without a button: as the escape button.
    for (qsizetype i = 0; i < botones.size(); ++i) {
        if (escape == pulsables[i])
            return botones[i].respuesta;
    }
    return MsgBoxResult::No;
}

} // namespace shared
