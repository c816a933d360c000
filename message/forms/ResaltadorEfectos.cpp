/*
 * Highlights paragraph text. setFuente and setPaleta store what highlightBlock reads, and call
 * rehighlight when the colouring would change. highlightBlock walks each line once: it colours
 * effect codes, and it groups the other characters into runs by whether the font lacks a glyph for
 * them.
 */
#include "message/forms/ResaltadorEfectos.h"

#include "message/core/mdlArchivos.h"
#include "shared/forms/Paleta.h"
#include "sign/core/Efectos.h"

namespace message
{

void ResaltadorEfectos::setFuente(const mdlArchivos::MedidaFuente *fuente)
{
    m_fuente = fuente;
    rehighlight();
}

void ResaltadorEfectos::setPaleta(const QPalette &paleta)
{
    // Only a switch between dark and light, or a new text colour, changes the formats, so other
    // palette changes skip a full rehighlight.
    const bool cambia = shared::paletaOscura(paleta) != shared::paletaOscura(m_paleta) ||
                        paleta.color(QPalette::Text) != m_paleta.color(QPalette::Text);
    m_paleta = paleta;
    if (cambia)
        rehighlight();
}

// Effect codes never span a line break, so each line is coloured on its own. Runs of plain
// characters take one format call each.
void ResaltadorEfectos::highlightBlock(const QString &text)
{
    QTextCharFormat plain;
    plain.setForeground(shared::colorLegible(Qt::black, m_paleta));
    plain.setFontWeight(QFont::Normal);
    QTextCharFormat missing = plain;
    missing.setBackground(shared::fondoLegible(fondoSinDiseno(), m_paleta));
    missing.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    missing.setUnderlineColor(shared::colorLegible(colorMarca(), m_paleta));

    qsizetype desde = 0; // start of the run not formatted yet
    bool faltaEnTramo = false;
    // cerrar formats the pending run from desde to hasta with the run's format, then starts the
    // next run at hasta; an empty run formats nothing.
    const auto cerrar = [&](qsizetype hasta) {
        if (hasta > desde)
            setFormat(int(desde), int(hasta - desde), faltaEnTramo ? missing : plain);
        desde = hasta;
    };
    qsizetype i = 0;
    while (i < text.size()) {
        if (sign::esCodigoEfecto(text, i)) {
            cerrar(i);
            // Once esCodigoEfecto matches at i, the letter at i + 1 picks the colour and all three
            // characters of the code are set bold.
            const sign::Rgb rgb = sign::colorEfecto(text[i + 1]);
            QTextCharFormat code;
            code.setForeground(shared::colorLegible(QColor(rgb.r, rgb.g, rgb.b), m_paleta));
            code.setFontWeight(QFont::Bold);
            setFormat(int(i), 3, code);
            i += 3;
            desde = i;
            continue;
        }
        // With no font set, no character counts as missing.
        const bool falta = m_fuente && mdlArchivos::sinDiseno(text[i], *m_fuente);
        // A run ends only where the missing state flips: "abXc" with X missing takes three format
        // calls.
        if (falta != faltaEnTramo) {
            cerrar(i);
            faltaEnTramo = falta;
        }
        ++i;
    }
    cerrar(text.size());
}

} // namespace message
