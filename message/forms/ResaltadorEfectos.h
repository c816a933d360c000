#pragma once

#include <QPalette>
#include <QSyntaxHighlighter>

namespace message
{

namespace mdlArchivos
{
class MedidaFuente;
}

/// Colours a paragraph's text as the user types: each effect code bold in its effect's colour,
/// every other character black and not bold. A character the paragraph's font has no glyph
/// for gets a pale red background and a wavy underline (neither is an effect colour). Formats
/// only: the text and the caret are never touched.
class ResaltadorEfectos : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

    /// The font whose missing characters are marked; null marks none. Not owned: it must
    /// outlive its use here, or be replaced first.
    void setFuente(const mdlArchivos::MedidaFuente *fuente);

    /// The colours the text is drawn in suit `paleta`: as specified in a light palette,
    /// readable equivalents in a dark one.
    void setPaleta(const QPalette &paleta);

    static QColor fondoSinDiseno() { return {255, 215, 215}; }
    /// The underline of a missing character, and the colour of the list of them.
    static QColor colorMarca() { return {160, 0, 0}; }

protected:
    void highlightBlock(const QString &text) override;

private:
    const mdlArchivos::MedidaFuente *m_fuente = nullptr;
    QPalette m_paleta;
};

} // namespace message
