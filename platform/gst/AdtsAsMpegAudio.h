#pragma once

#include <gst/gst.h>

// Some broadcast muxers give an AAC stream (ADTS frames) the stream type of MPEG audio, 0x04.
// tsdemux gives its pad MPEG audio's caps, decodebin plugs an MPEG audio parser that finds no
// frame in it, and the clip plays mute. The caps such a pad comes with are held back until its
// first payload shows what it carries (AudioFrameHeader): ADTS gets AAC's caps, so decodebin
// plugs the AAC parser and decoder; MPEG audio, or a payload that shows nothing, the caps it
// came with.
namespace platform::gst {

// Sets this up on a tsdemux, before it adds its pads.
void TellAdtsFromMpegAudio(GstElement* tsdemux);

} // namespace platform::gst
