/*
 * Turns a length-prefixed little-endian block into rectangles, and those into a QRegion.
 * ParseRegionData checks the length, then the header, then the rectangle count, each before the
 * reads that rely on it, and returns nullopt at the first failed check. ToRegion works on the
 * parsed rectangles alone.
 */
#include "RegionData.h"

#include <QtEndian>

#include <cstdint>

namespace ui {

namespace {

constexpr qint64 HeaderSize = 32;
constexpr qint64 RectSize = 16;
constexpr int32_t RectanglesType = 1;
constexpr int32_t CoordinateLimit = 1 << 27;

int32_t Int32At(const char* data, qint64 offset)
{
    return qFromLittleEndian<int32_t>(data + offset);
}

// The limit keeps a width or height within 2^28, so Qt's int arithmetic on it cannot overflow.
bool InRange(int32_t v) { return v >= -CoordinateLimit && v <= CoordinateLimit; }

// Exclusive right/bottom to Qt's inclusive rectangle; an empty one becomes a null QRect.
QRect FromExclusive(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (right <= left || bottom <= top)
        return {};
    // Left 10, right 20 becomes 10 to 19, still 10 wide.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

} // namespace

QRegion RegionData::ToRegion() const
{
    QRegion region;
    for (const QRect& r : rects)
        if (!r.isEmpty())
            region += r;
    return region;
}

std::optional<RegionData> ParseRegionData(const QByteArray& blob)
{
    if (blob.size() < 4)
        return std::nullopt;
    const char* data = blob.constData();
    const qint64 length = qFromLittleEndian<uint32_t>(data);
    // Held in 64 bits, a length above 2^31 stays positive and fails here.
    if (length < HeaderSize || length > blob.size() - 4)
        return std::nullopt;
    const char* block = data + 4;

    if (Int32At(block, 0) != HeaderSize || Int32At(block, 4) != RectanglesType)
        return std::nullopt;
    const qint64 count = qFromLittleEndian<uint32_t>(block + 8);
    // Dividing rounds a partial rectangle away: length 70 allows (70 - 32) / 16 = 2. This also
    // bounds the reserve below.
    if (count == 0 || count > (length - HeaderSize) / RectSize)
        return std::nullopt;

    RegionData result;
    const int32_t b[4]
        = { Int32At(block, 16), Int32At(block, 20), Int32At(block, 24), Int32At(block, 28) };
    if (InRange(b[0]) && InRange(b[1]) && InRange(b[2]) && InRange(b[3]))
        result.bounds = FromExclusive(b[0], b[1], b[2], b[3]);

    // Empty rectangles keep their place in the list, but one with area is required, so a
    // successful result never gives an empty region.
    bool anyArea = false;
    result.rects.reserve(size_t(count));
    for (qint64 i = 0; i < count; ++i) {
        const qint64 at = HeaderSize + i * RectSize;
        const int32_t left = Int32At(block, at), top = Int32At(block, at + 4);
        const int32_t right = Int32At(block, at + 8), bottom = Int32At(block, at + 12);
        if (!InRange(left) || !InRange(top) || !InRange(right) || !InRange(bottom))
            return std::nullopt;
        result.rects.push_back(FromExclusive(left, top, right, bottom));
        anyArea = anyArea || !result.rects.back().isNull();
    }
    if (!anyArea)
        return std::nullopt;
    return result;
}

} // namespace ui
