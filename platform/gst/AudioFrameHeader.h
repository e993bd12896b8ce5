#pragma once

#include <cstddef>
#include <cstdint>

// ADTS (AAC) and MPEG audio (layers I to III) frames both start with a sync word of set bits,
// and a broadcast muxer may give AAC the stream type of MPEG audio. The two headers differ in
// their layer bits, which ADTS keeps at 00 and MPEG audio never uses: the first valid header of
// a stream's payload tells which it carries. Pure over bytes: no GStreamer.
namespace platform::gst {

enum class AudioFraming {
    Unknown,   // no valid header in the bytes given
    MpegAudio, // an MPEG-1, MPEG-2 or MPEG-2.5 audio header (layer I, II or III)
    AdtsMpeg2, // an ADTS header, ID 1: MPEG-2 AAC
    AdtsMpeg4, // an ADTS header, ID 0: MPEG-4 AAC
};

// The framing of the first valid header in data (size bytes, searched from the start; a
// payload may begin inside a frame). A header whose fields take a reserved value is skipped,
// as is an ADTS header whose frame is too short for its header, or whose next frame, when it
// lies inside data, does not start with an ADTS header. Never reads outside data.
AudioFraming FirstAudioFraming(const uint8_t* data, std::size_t size);

} // namespace platform::gst
