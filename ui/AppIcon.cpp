/*
 * Draws the picture, clipped to its outline, at full size on a transparent square, and scales only
 * the finished square.
 */
#include "ui/AppIcon.h"

#include <QPainter>

#include <algorithm>

namespace ui {

QImage DrawAppIcon(const QImage& skin, const QRegion& outline, int size)
{
    if (skin.isNull() || size <= 0)
        return { };
    const int side = std::max(skin.width(), skin.height());
    // A 779 x 582 skin gives side 779 and offset 0, 98.
    const QPoint offset((side - skin.width()) / 2, (side - skin.height()) / 2);
    QImage square(side, side, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    {
        QPainter painter(&square);
        if (!outline.isEmpty())
            painter.setClipRegion(outline.translated(offset));
        painter.drawImage(offset, skin);
    }
    return square.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace ui
