#include "message/forms/ResaltadorEfectos.h"

#include "message/core/mdlArchivos.h"
#include "message/core/mdlParrafos.h"

namespace message
{

void ResaltadorEfectos::setFuente(const mdlArchivos::MedidaFuente *fuente)
{
    m_fuente = fuente;
    rehighlight();
}

// Effect codes never span a line break, so each line is coloured on its own.
void ResaltadorEfectos::highlightBlock(const QString &text)
{
    QTextCharFormat plain;
    plain.setForeground(Qt::black);
    plain.setFontWeight(QFont::Normal);
    QTextCharFormat missing = plain;
    missing.setBackground(fondoSinDiseno());
    missing.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    missing.setUnderlineColor(QColor(160, 0, 0));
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
            const bool falta = m_fuente && mdlArchivos::sinDiseno(QString(text[i]), *m_fuente);
            setFormat(int(i), 1, falta ? missing : plain);
            ++i;
        }
    }
}

} // namespace message
