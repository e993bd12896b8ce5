#include "ui/AppIcon.h"

#include <QPainter>

#include <algorithm>

namespace ui {

QImage DrawAppIcon(const QImage& skin, const QRegion& outline, int size)
{
    if (skin.isNull() || size <= 0)
        return { };
    const int side = std::max(skin.width(), skin.height());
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

QIcon AppIcon(const QImage& skin, const QRegion& outline)
{
    // The set is drawn once, at the largest size, and the others scaled from that: every
    // drawing fills, clips and scales the whole skin, which start-up would pay four times.
    const QImage largest = DrawAppIcon(skin, outline, 64);
    QIcon icon;
    for (const int size : { 16, 32, 48 })
        icon.addPixmap(QPixmap::fromImage(
            largest.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    icon.addPixmap(QPixmap::fromImage(largest));
    return icon;
}

} // namespace ui
