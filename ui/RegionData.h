#pragma once

#include <QByteArray>
#include <QRect>
#include <QRegion>

#include <optional>
#include <vector>

namespace ui {

// The window region as the skin stores it: a 4-byte little-endian length, then that many bytes
// of rectangle region data (32-byte header: header size 32, type 1 = rectangles, rectangle
// count, data size, bounds; then per rectangle left, top, right, bottom as signed 32-bit
// little-endian values, right and bottom exclusive).
struct RegionData {
    QRect bounds; // the header's bounds, inclusive; informational only (null if out of range)
    std::vector<QRect> rects; // every stored rectangle in stored order, inclusive; an empty
                              // stored rectangle (right <= left or bottom <= top) is a null QRect

    // The union of the rectangles. QRegion merges them, so count with `rects`, not the region.
    QRegion ToRegion() const;
};

// nullopt means "no region: the window stays rectangular". That is the answer for a length of
// 0 and for data no region can be built from: a blob shorter than its length says, a header
// size other than 32, a type other than 1, no rectangles, more rectangles than the data holds,
// no rectangle with an area, or a coordinate beyond +-2^27 (the range a window system's region
// takes). The header's data size may be 0 or wrong and bytes after the stated length are
// ignored, as the system's own region builder does.
std::optional<RegionData> ParseRegionData(const QByteArray& blob);

} // namespace ui
