#pragma once

#include "shared/forms/Twips.h"

#include <QFontMetrics>
#include <QPushButton>
#include <QString>
#include <QWidget>

namespace shared
{

/// A control of a window: its name as objectName, placed in twips inside `parent`.
template <typename W>
W *control(QWidget *parent, const char *name, int left, int top, int width, int height,
           const QString &tooltip = {})
{
    auto *w = new W(parent);
    w->setObjectName(QString::fromUtf8(name));
    placeTw(w, left, top, width, height);
    if (!tooltip.isEmpty())
        w->setToolTip(tooltip);
    return w;
}

/// A command button. It never becomes a dialog's default button by itself.
inline QPushButton *boton(QWidget *parent, const char *name, const QString &caption, int left,
                          int top, int width, int height, const QString &tooltip = {})
{
    auto *b = control<QPushButton>(parent, name, left, top, width, height, tooltip);
    b->setText(caption);
    b->setAutoDefault(false);
    return b;
}

/// Where the platform's font is wider than the one the layout was drawn for, a caption gets
/// the room it needs: the control grows to the right, never the text smaller.
inline void ensanchar(QWidget *w)
{
    int needed = w->sizeHint().width();
    if (auto *button = qobject_cast<QPushButton *>(w))
        needed = button->fontMetrics().horizontalAdvance(button->text()) + 12;
    if (needed > w->width())
        w->resize(needed, w->height());
}

/// Frames with their caption on the top border line, as the sign's programs always drew
/// them, so that the controls placed inside a frame sit below its caption.
inline QString estiloMarcos()
{
    return QStringLiteral("QGroupBox { border: 1px solid palette(mid); border-radius: 3px;"
                          " margin-top: 7px; }"
                          "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: "
                          "top left; left: 7px; padding: 0 2px; }");
}

/// A caption broken into lines that fit `width` pixels, at spaces, as the sign's programs
/// always wrapped a long check box caption. A word wider than `width` keeps its own line.
QString partirEnLineas(const QFontMetrics &metrics, const QString &text, int width);

} // namespace shared
