#include "platform/gst/StartPosition.h"

namespace platform::gst {

StartMove NextStartMove(uint64_t start, int seeks, bool stepped,
                        const std::optional<StartLanding>& landing)
{
    using Kind = StartMove::Kind;
    if (seeks == 0)
        return { Kind::Seek, start, 0 };
    if (!landing || stepped)
        return { };
    const uint64_t position = landing->position;
    if (position + StartTolerance < start) {
        // The frame landed on counts as the first of the step.
        const uint64_t frames = landing->frameDuration > 0 ? (start - position) / landing->frameDuration : 0;
        if (frames < 2)
            return { };
        return { Kind::Step, 0, frames - 1 };
    }
    if (position <= start + StartTolerance || seeks >= MaxStartSeeks)
        return { };
    // Landed late by the demuxer's lead: sought that much earlier.
    const uint64_t lead = position - start;
    return { Kind::Seek, lead < start ? start - lead : 0, 0 };
}

} // namespace platform::gst
