#pragma once

#include <QByteArray>

#include <vector>

namespace skingen {

inline constexpr int SkinWidth = 779;
inline constexpr int SkinHeight = 582;

// One run of window pixels in a row, both ends inclusive.
struct Span {
    int first;
    int last;
    bool operator==(const Span&) const = default;
};

// The window's outline: for each row 0..SkinHeight-1 the runs inside the window, left to
// right. Rows outside the window have no runs.
using Outline = std::vector<std::vector<Span>>;

// A region rectangle as the region data stores it: right and bottom exclusive.
struct BandRect {
    int left;
    int top;
    int right;
    int bottom;
};

Outline WindowOutline();

// The outline as region rectangles: consecutive rows with equal runs form one band, each run of
// a band one rectangle; ordered top to bottom, then left to right.
std::vector<BandRect> BandRectangles(const Outline& outline);

// The stored form: 4-byte little-endian length, then the region data (32-byte header with
// the bounds of all rectangles, then the rectangles).
QByteArray RegionBlob(const std::vector<BandRect>& rects);

} // namespace skingen
