#pragma once

#include <gst/gst.h>

// Some broadcast muxers give an AAC stream (ADTS frames) the stream type of MPEG audio, 0x04.
// tsdemux gives its pad MPEG audio's caps, decodebin plugs an MPEG audio parser that finds no
// frame in it, and the clip plays mute. When tsdemux adds a pad with MPEG audio's caps, the
// stream's first payload is read from the file (tsdemux pulls; a pushed stream is left as it
// is) and its first header looked at (AudioFrameHeader): ADTS gets AAC's caps in their place
// before decodebin sees them, so decodebin plugs the AAC parser and decoder. Holding the caps
// back until the payload came instead would hold decodebin, whose multiqueue then blocks the
// demuxer before a late sound stream's first payload (5 buffers of picture while it prerolls).
namespace platform::gst {

// Sets this up on a tsdemux, before it adds its pads.
void TellAdtsFromMpegAudio(GstElement* tsdemux);

} // namespace platform::gst
