#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// A program stream's packet carries a time stamp for the first picture that starts in it
// only: a picture that starts in the same packet as the one before it comes without one
// (a 12 s DVD-style stream of small pictures, 2 KB packs: 47 of its 300). The decoder
// guesses such a picture's time from the times it holds, and where a picture is reordered the
// guess can be a frame or more off: it then takes the frames after it for out of order and
// two of them are never shown. The picture's own header says where it is shown: its temporal
// reference counts the pictures of its group in the order they are shown. Pure over bytes and
// times: no GStreamer.
namespace platform::gst {

struct PictureOrder {
    bool groupStart = false;    // a group of pictures header comes before the picture
    int temporalReference = 0;  // 0 to 1023
};

// The order of the first picture in coded (one coded picture as the parser hands it on: the
// headers before it, then the picture), or nothing when coded holds no whole picture header.
std::optional<PictureOrder> ReadPictureOrder(const uint8_t* coded, std::size_t size);

// Works out the time a picture without one is shown at, from the pictures before it that
// have one: a group's first picture shown comes one frame after the last picture shown of the
// group before. Times and the frame duration in one unit (any), frames of one duration.
class PictureClock {
public:
    // The picture's time: pts when it has one; one worked out from the pictures before it
    // when it has none and they tell it; otherwise nothing.
    std::optional<uint64_t> Next(const PictureOrder& order, std::optional<uint64_t> pts, uint64_t frameDuration);

    // Forgets the pictures seen (a flush, a new segment, a new frame rate).
    void Reset();

private:
    std::optional<int64_t> m_groupBase; // when the group's temporal reference 0 is shown
    int m_groupLength = 0;              // pictures of the group shown so far: its highest reference + 1
    std::optional<int> m_lastReference; // of the picture before, in the group
};

} // namespace platform::gst
