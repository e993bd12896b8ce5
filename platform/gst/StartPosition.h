#pragma once

#include <cstdint>
#include <optional>

// Where a clip that goes on from a position (after its sound was lost) is made to stand before
// it runs: a decision on where the last seek landed, free of any pipeline.
// The program stream demuxer seeks by the system clock reference, which runs ahead of the
// pictures' times by the decoder's buffer, so it lands late (0.9 s on a clip of ffmpeg's): a
// landing past the start is sought once more that much earlier, and one before it is stepped
// forward to it (a flushing step over the frames in between, which then take no time once the
// clip runs). Times are nanoseconds of stream time.
namespace platform::gst {

struct StartLanding {
    uint64_t position = 0;      // where the frame the seek landed on starts
    uint64_t frameDuration = 0; // that frame's duration; 0 when unknown
};

struct StartMove {
    enum class Kind {
        Accept, // the clip stands where it is to start, or as near as it gets
        Seek,   // seek to position (accurately)
        Step,   // step forward over frames frames
    };
    Kind kind = Kind::Accept;
    uint64_t position = 0;
    uint64_t frames = 0;
};

// A landing this close to the start is taken as it is; the start is sought twice at most.
constexpr uint64_t StartTolerance = 50'000'000;
constexpr int MaxStartSeeks = 2;

// The next move towards start. seeks: seeks made so far; stepped: a step was made; landing:
// where the last seek or step landed (none when the landing frame has no time).
StartMove NextStartMove(uint64_t start, int seeks, bool stepped,
                        const std::optional<StartLanding>& landing);

} // namespace platform::gst
