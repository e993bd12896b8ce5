#include "Outline.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace skingen {

namespace {

// Rectangle budget of the region data: 62 rectangles in all.
//   rows 1..8 (rounded top corners, each row its own run)      8
//   rows 9-39, 40-177, 178-267, 268-278, 279-382, 383-496,
//        497-549 (sides)                                          7
//   rows 550-551, 552-554, 555, 556 (bottom corners)             4
//   rows 557, 558, 559, 560, 561 (foot begins)                   5
//   rows 562-573, 574-575, 576 (foot)                            3
//   row 578: 24-63, 65, 210, 214, 217, 219-749                   6
//                                                        sum:   33
// which leaves 62 - 33 = 29 runs for row 577: 23-73, 27 short runs and single pixels in
// 74..185, and 186-749. Pixels: 23-73 is 51, 186-749 is 564, so the middle holds
// 698 - 51 - 564 = 83 pixels in 27 runs; 112 - 83 = 29 columns of 74..185 stay outside, in
// the 28 gaps between the 29 runs: 27 gaps of one column and one of two.
constexpr std::array<int, 27> Row577MiddleRuns
    = { 1, 3, 1, 2, 5, 1, 1, 4, 2, 6, 1, 3, 1, 2, 7, 1, 4, 2, 1, 5, 3, 1, 8, 2, 1, 4, 11 };
constexpr int Row577WideGapAfter = 12; // the two-column gap follows this middle run (0-based)

std::vector<Span> Row577()
{
    std::vector<Span> runs { { 23, 73 } };
    int x = 74 + 1; // one-column gap after the first run
    for (size_t i = 0; i < Row577MiddleRuns.size(); ++i) {
        const int length = Row577MiddleRuns[i];
        runs.push_back({ x, x + length - 1 });
        x += length + (int(i) == Row577WideGapAfter ? 2 : 1);
    }
    runs.push_back({ x, 749 });
    return runs;
}

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "skin-gen: outline check failed: %s\n", what);
    std::exit(2);
}

} // namespace

Outline WindowOutline()
{
    Outline rows(SkinHeight);
    auto fill = [&rows](int from, int to, Span span) {
        for (int y = from; y <= to; ++y)
            rows[y] = { span };
    };

    const std::array<Span, 8> top = { { { 14, 767 }, { 13, 768 }, { 12, 769 }, { 11, 770 },
        { 9, 771 }, { 9, 772 }, { 8, 773 }, { 8, 774 } } };
    for (int i = 0; i < 8; ++i)
        rows[1 + i] = { top[i] };
    fill(9, 39, { 7, 775 });
    fill(40, 177, { 6, 775 });
    fill(178, 267, { 5, 775 });
    fill(268, 278, { 4, 775 });
    fill(279, 382, { 4, 776 });
    fill(383, 496, { 3, 776 });
    fill(497, 549, { 2, 776 });
    const std::array<Span, 7> bottom = { { { 3, 776 }, { 3, 776 }, { 4, 776 }, { 4, 776 },
        { 4, 776 }, { 5, 775 }, { 5, 774 } } };
    for (int i = 0; i < 7; ++i)
        rows[550 + i] = { bottom[i] };
    const std::array<Span, 5> foot
        = { { { 22, 773 }, { 22, 772 }, { 22, 771 }, { 22, 770 }, { 22, 753 } } };
    for (int i = 0; i < 5; ++i)
        rows[557 + i] = { foot[i] };
    fill(562, 573, { 22, 752 });
    fill(574, 575, { 22, 751 });
    fill(576, 576, { 23, 750 });
    rows[577] = Row577();
    rows[578] = { { 24, 63 }, { 65, 65 }, { 210, 210 }, { 214, 214 }, { 217, 217 }, { 219, 749 } };

    int inside577 = 0;
    for (const Span& s : rows[577])
        inside577 += s.last - s.first + 1;
    if (inside577 != 698 || rows[577].back().first != 186)
        Fail("row 577 must hold 698 pixels, broken between columns 73 and 186");
    return rows;
}

std::vector<BandRect> BandRectangles(const Outline& outline)
{
    std::vector<BandRect> rects;
    for (int y = 0; y < int(outline.size());) {
        int end = y + 1;
        while (end < int(outline.size()) && outline[end] == outline[y])
            ++end;
        for (const Span& s : outline[y])
            rects.push_back({ s.first, y, s.last + 1, end });
        y = end;
    }
    if (rects.size() != 62)
        Fail("the region must have 62 rectangles");
    return rects;
}

QByteArray RegionBlob(const std::vector<BandRect>& rects)
{
    BandRect bounds = rects.front();
    for (const BandRect& r : rects) {
        bounds.left = std::min(bounds.left, r.left);
        bounds.top = std::min(bounds.top, r.top);
        bounds.right = std::max(bounds.right, r.right);
        bounds.bottom = std::max(bounds.bottom, r.bottom);
    }

    QByteArray data;
    auto put = [&data](int32_t value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        data.append(bytes, 4);
    };
    const int32_t rectBytes = int32_t(rects.size() * 16);
    put(32 + rectBytes); // length of what follows
    put(32); // dwSize
    put(1); // iType: rectangles
    put(int32_t(rects.size())); // nCount
    put(rectBytes); // nRgnSize
    for (int32_t v : { bounds.left, bounds.top, bounds.right, bounds.bottom })
        put(v);
    for (const BandRect& r : rects)
        for (int32_t v : { r.left, r.top, r.right, r.bottom })
            put(v);
    return data;
}

} // namespace skingen
