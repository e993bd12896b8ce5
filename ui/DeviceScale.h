#pragma once

#include <QImage>
#include <QRect>

#include <vector>

namespace ui {

// The skin is fixed pixel data made for 96 pixels per inch. On a screen with a device pixel
// ratio other than 1 it is scaled by nearest neighbour, and the outline and the picture by
// the same rule, so they meet exactly: device pixel X shows skin pixel floor(X / ratio). At
// ratio 2 that is plain pixel doubling; at 1.25 or 1.5 some skin pixels are one device pixel
// wider than others, and no seam opens between two rectangles of the outline.

// The first device pixel of skin pixel `logical` (also the end of the one before).
int DeviceEdge(int logical, qreal ratio);

// Each rectangle of the outline in device pixels. Adjacent rectangles stay adjacent.
std::vector<QRect> ScaleRectsToDevice(const std::vector<QRect>& rects, qreal ratio);

// The picture in device pixels (DeviceEdge(width) x DeviceEdge(height)), its device pixel
// ratio set to `ratio`, so a painter draws it one to one at 0, 0.
QImage ScaleImageToDevice(const QImage& picture, qreal ratio);

} // namespace ui
