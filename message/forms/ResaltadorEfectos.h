#pragma once

#include <QSyntaxHighlighter>

namespace message
{

/// Colours a paragraph's text as the user types: each effect code bold in its effect's colour,
/// every other character black and not bold. Formats only: the text and the caret are
/// never touched.
class ResaltadorEfectos : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    void highlightBlock(const QString &text) override;
};

} // namespace message
