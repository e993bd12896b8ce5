#include "ui/DeviceScale.h"

#include <cmath>

namespace ui {

namespace {
// Ratios such as 1.1 are not exact in binary: an edge that is an integer in exact arithmetic
// must not be pushed to the next pixel by a rounding error.
constexpr double EdgeTolerance = 1e-6;
} // namespace

int DeviceEdge(int logical, qreal ratio)
{
    return int(std::ceil(double(logical) * double(ratio) - EdgeTolerance));
}

std::vector<QRect> ScaleRectsToDevice(const std::vector<QRect>& rects, qreal ratio)
{
    std::vector<QRect> result;
    result.reserve(rects.size());
    for (const QRect& r : rects) {
        if (r.isEmpty()) {
            result.emplace_back();
            continue;
        }
        const int left = DeviceEdge(r.left(), ratio), top = DeviceEdge(r.top(), ratio);
        const int right = DeviceEdge(r.right() + 1, ratio);
        const int bottom = DeviceEdge(r.bottom() + 1, ratio);
        result.emplace_back(left, top, right - left, bottom - top);
    }
    return result;
}

QImage ScaleImageToDevice(const QImage& picture, qreal ratio)
{
    if (picture.isNull())
        return { };
    QImage source = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (ratio == 1.0) { // one to one: every column and row maps to itself
        source.setDevicePixelRatio(1.0);
        return source;
    }
    const int width = DeviceEdge(source.width(), ratio);
    const int height = DeviceEdge(source.height(), ratio);
    QImage scaled(width, height, QImage::Format_ARGB32_Premultiplied);
    // Which source column every device column shows, from the same edges as the outline.
    std::vector<int> column(size_t(width), 0);
    for (int x = 0; x < source.width(); ++x)
        for (int X = DeviceEdge(x, ratio); X < DeviceEdge(x + 1, ratio); ++X)
            column[size_t(X)] = x;
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int Y = DeviceEdge(y, ratio); Y < DeviceEdge(y + 1, ratio); ++Y) {
            auto* out = reinterpret_cast<QRgb*>(scaled.scanLine(Y));
            for (int X = 0; X < width; ++X)
                out[X] = in[column[size_t(X)]];
        }
    }
    scaled.setDevicePixelRatio(ratio);
    return scaled;
}

} // namespace ui
