/*
 * Draws a text as a dot-matrix sign face into a pixmap of the requested size. Each character found
 * in the lookup table adds its column bitmasks and then one blank column, and characters not in
 * the table are skipped. The painter fills a dark vertical gradient and lays the full grid of
 * unlit dots. It then draws each lit dot as a translucent halo under a solid dot, with the text
 * centred across the face.
 */
#include "shared/forms/Banner.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>

#include <vector>

namespace shared
{
namespace
{

// Column values of a few capitals, row 1 in bit 0.
const QHash<QChar, std::vector<int>> &letters()
{
    // Built once, on first call; only these keys exist, so bannerPixmap drops lower-case letters,
    // digits and any other character.
    static const QHash<QChar, std::vector<int>> table = {
        {u'A', {126, 9, 9, 9, 126}},   {u'C', {62, 65, 65, 65, 34}},  {u'E', {127, 73, 73, 73, 65}},
        {u'F', {127, 9, 9, 9, 1}},     {u'G', {62, 65, 73, 73, 122}}, {u'I', {65, 127, 65}},
        {u'L', {127, 64, 64, 64, 64}}, {u'O', {62, 65, 65, 65, 62}},  {u'P', {127, 9, 9, 9, 6}},
        {u'R', {127, 9, 25, 41, 70}},  {u'S', {70, 73, 73, 73, 49}},  {u'T', {1, 1, 127, 1, 1}},
        {u'U', {63, 64, 64, 64, 63}},  {u'V', {31, 32, 64, 32, 31}},  {u' ', {0, 0, 0}},
    };
    return table;
}

} // namespace

QPixmap bannerPixmap(const QString &text, int width, int height)
{
    std::vector<int> columns;
    for (const QChar ch : text) {
        const auto it = letters().constFind(ch);
        if (it == letters().constEnd())
            continue;
        columns.insert(columns.end(), it->begin(), it->end());
        columns.push_back(0);
    }
    // Removes the separator after the last character, so the text is centred on its own dots
    // alone.
    if (!columns.empty())
        columns.pop_back();

    QPixmap pixmap(width, height);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient face(0, 0, 0, height);
    face.setColorAt(0, QColor(40, 40, 44));
    face.setColorAt(1, QColor(16, 16, 18));
    p.fillRect(pixmap.rect(), face);

    // The pitch fits seven rows with a few pixels of border: height 48 gives (48-6)/7 = 6, dots 4
    // wide, and a width of 200 then holds 33 columns with x0 = 1.
    const int pitch = std::max(2, (height - 6) / 7);
    const int dot = std::max(1, pitch - 2);
    const int fit = width / pitch; // dot columns across the face
    const int x0 = (width - fit * pitch) / 2;
    // When the text has more columns than the face holds, it starts at the first dot and the rest
    // is drawn past the pixmap's edge.
    const int left = x0 + std::max(0, (fit - int(columns.size())) / 2) * pitch;
    const int top = (height - 7 * pitch) / 2;
    p.setPen(Qt::NoPen);
    // The dark dots of the whole face first, then the lit ones.
    p.setBrush(QColor(62, 30, 20));
    for (int i = 0; i < fit; ++i) {
        for (int r = 0; r < 7; ++r)
            p.drawEllipse(QRectF(x0 + i * pitch + 1, top + r * pitch + 1, dot, dot));
    }
    for (std::size_t c = 0; c < columns.size(); ++c) {
        for (int r = 0; r < 7; ++r) {
            if (!(columns[c] & (1 << r)))
                continue;
            const QRectF cell(left + int(c) * pitch + 1, top + r * pitch + 1, dot, dot);
            p.setBrush(QColor(255, 170, 40, 90));
            p.drawEllipse(cell.adjusted(-1.5, -1.5, 1.5, 1.5));
            p.setBrush(QColor(255, 190, 60));
            p.drawEllipse(cell);
        }
    }
    return pixmap;
}

} // namespace shared
