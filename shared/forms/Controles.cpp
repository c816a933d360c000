/*
 * Wraps captions greedily: each space-separated word joins the last line while the measured joined
 * width fits, and otherwise starts a new line; the lines are joined with newlines.
 */
#include "shared/forms/Controles.h"

#include <QStringList>

namespace shared
{

QString partirEnLineas(const QFontMetrics &metrics, const QString &text, int width)
{
    QStringList lines;
    for (const QString &word : text.split(QLatin1Char(' '))) {
        if (!lines.isEmpty() &&
            metrics.horizontalAdvance(lines.last() + QLatin1Char(' ') + word) <= width)
            lines.last() += QLatin1Char(' ') + word;
        else
            lines << word;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace shared
