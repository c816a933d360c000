/*
 * Routes every message box of the programs through one function, mostrar. It hands the call to a
 * test responder when one is set, and otherwise builds a QMessageBox with Spanish captions. The
 * program title and the responder live in function-local statics shared by all callers. Plain Ok
 * boxes take a short path that can move the box beside a widget using lugarDejandoVer. The other
 * button sets are built from a small table of caption, role and result, from which the default
 * button, the escape button and the returned answer are derived.
 */
#include "shared/forms/MsgBox.h"

#include "shared/forms/Anclas.h"

#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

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

QPoint lugarDejandoVer(QSize caja, const QRect &ventana, const QRect &aLaVista,
                       const QRect &pantalla)
{
    constexpr int kSeparacion = 8;
    const int x = ventana.x() + (ventana.width() - caja.width()) / 2;
    // QRect::bottom is inclusive, hence the +1 here and in the screen checks.
    const int debajo = aLaVista.bottom() + 1 + kSeparacion;
    const int encima = aLaVista.top() - kSeparacion - caja.height();
    int y;
    // Example: screen rows 0-1079, widget rows 900-999 and a box 200 high. Below would end at
    // 1208, so above is tried, at 692, which fits.
    if (debajo + caja.height() <= pantalla.bottom() + 1)
        y = debajo;
    else if (encima >= pantalla.top())
        y = encima;
    else if (pantalla.bottom() + 1 - debajo >= aLaVista.top() - pantalla.top())
        y = debajo;
    else
        y = encima;
    return dentroDe(QRect(QPoint(x, y), caja), pantalla);
}

namespace
{

MsgBoxResult mostrar(QWidget *parent, const MsgBoxCall &call)
{
    // A responder answers instead of any box, so tests run without dialogs.
    if (responderStore())
        return responderStore()(call);

    QMessageBox box(QMessageBox::NoIcon, call.title, call.prompt, QMessageBox::NoButton, parent);
    const MsgBoxButtons buttons = call.buttons;
    if (buttons == MsgBoxButtons::Ok) {
        box.setDefaultButton(box.addButton(QStringLiteral("Aceptar"), QMessageBox::AcceptRole));
        // Repositioning needs a parent window and a visible target; otherwise the box opens where
        // Qt puts it.
        if (call.aLaVista && parent && call.aLaVista->isVisible()) {
            // The frame is taken as the window's own: the box gets one like it.
            QWidget *ventana = parent->window();
            // Adding this to the size hint makes lugarDejandoVer place the whole framed box.
            const QSize marco = ventana->frameGeometry().size() - ventana->geometry().size();
            const QScreen *pantalla = ventana->screen();
            box.move(lugarDejandoVer(
                box.sizeHint() + marco, ventana->frameGeometry(),
                QRect(call.aLaVista->mapToGlobal(QPoint(0, 0)), call.aLaVista->size()),
                pantalla ? pantalla->availableGeometry() : ventana->frameGeometry()));
        }
        box.exec();
        // Whatever closes an Ok box, the answer is Ok.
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
    // Maps a result to the push button added for it, by its position in botones; null when the set
    // has no such button.
    const auto boton = [&](MsgBoxResult r) -> QPushButton * {
        for (qsizetype i = 0; i < botones.size(); ++i) {
            if (botones[i].respuesta == r)
                return pulsables[i];
        }
        return nullptr;
    };
    QPushButton *porDefecto = boton(call.defaultButton);
    // A default that the set lacks falls back to the first button: YesNo with Save as the default
    // makes Sí the default.
    box.setDefaultButton(porDefecto ? porDefecto : pulsables.first());
    // Escape answers Cancelar where present, else No, else Aceptar (for OkOpenFolder).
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

} // namespace

MsgBoxResult MsgBox(QWidget *parent, const QString &prompt, MsgBoxButtons buttons,
                    const QString &title, MsgBoxResult defaultButton)
{
    return mostrar(parent, {prompt, title.isEmpty() ? programTitle() : title, buttons,
                            buttons == MsgBoxButtons::Ok || buttons == MsgBoxButtons::OkOpenFolder
                                ? MsgBoxResult::Ok
                                : defaultButton});
}

void MsgBoxDejandoVer(QWidget *parent, const QString &prompt, const QWidget *aLaVista)
{
    mostrar(parent, {prompt, programTitle(), MsgBoxButtons::Ok, MsgBoxResult::Ok, aLaVista});
}

} // namespace shared
