#include "ResaltadorEfectos.h"

#include "mdlParrafos.h"

namespace message
{

// Effect codes never span a line break, so each line is coloured on its own.
void ResaltadorEfectos::highlightBlock(const QString &text)
{
    QTextCharFormat plain;
    plain.setForeground(Qt::black);
    plain.setFontWeight(QFont::Normal);
    qsizetype i = 0;
    while (i < text.size()) {
        if (esCodigoEfecto(text, i)) {
            const Rgb rgb = colorEfecto(text[i + 1]);
            QTextCharFormat code;
            code.setForeground(QColor(rgb.r, rgb.g, rgb.b));
            code.setFontWeight(QFont::Bold);
            setFormat(int(i), 3, code);
            i += 3;
        } else {
            setFormat(int(i), 1, plain);
            ++i;
        }
    }
}

} // namespace message
