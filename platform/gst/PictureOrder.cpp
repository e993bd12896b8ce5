#include "platform/gst/PictureOrder.h"

#include <algorithm>

namespace platform::gst {

namespace {

constexpr uint8_t PictureStartCode = 0x00;
constexpr uint8_t GroupStartCode = 0xB8;

} // namespace

std::optional<PictureOrder> ReadPictureOrder(const uint8_t* coded, std::size_t size)
{
    PictureOrder order;
    for (std::size_t at = 0; at + 4 <= size; ++at) {
        if (coded[at] != 0 || coded[at + 1] != 0 || coded[at + 2] != 1)
            continue;
        const uint8_t code = coded[at + 3];
        if (code == GroupStartCode) {
            order.groupStart = true;
        } else if (code == PictureStartCode) {
            // temporal_reference: the 10 bits after the start code; then the coding type.
            if (at + 6 > size)
                return std::nullopt;
            order.temporalReference = coded[at + 4] << 2 | coded[at + 5] >> 6;
            return order;
        }
        at += 3;
    }
    return std::nullopt;
}

std::optional<uint64_t> PictureClock::Next(const PictureOrder& order, std::optional<uint64_t> pts,
                                           uint64_t frameDuration)
{
    const auto duration = int64_t(frameDuration);
    if (order.groupStart) {
        if (m_groupBase)
            m_groupBase = *m_groupBase + m_groupLength * duration;
        m_groupLength = 0;
        m_lastReference.reset();
    }
    // A field picture's second field has the reference of its first: it is no picture of
    // its own in the count, and is left as it comes.
    const bool secondField = m_lastReference == order.temporalReference;
    m_lastReference = order.temporalReference;
    m_groupLength = std::max(m_groupLength, order.temporalReference + 1);
    if (pts) {
        if (!secondField)
            m_groupBase = int64_t(*pts) - order.temporalReference * duration;
        return pts;
    }
    if (secondField || !m_groupBase || duration <= 0)
        return std::nullopt;
    const int64_t shown = *m_groupBase + order.temporalReference * duration;
    if (shown < 0)
        return std::nullopt;
    return uint64_t(shown);
}

void PictureClock::Reset()
{
    m_groupBase.reset();
    m_groupLength = 0;
    m_lastReference.reset();
}

} // namespace platform::gst
