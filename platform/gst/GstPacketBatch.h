#pragma once

#include <gst/gst.h>

// The program stream demuxer pushes each 2 KB packet of the picture stream on its own into
// decodebin's queue, and once that queue is full it is woken for every packet the decoder
// takes out: ~1,850 times a second for HD. Packets that continue a picture (no time stamp of
// their own) are joined to the packet before them, without a copy, so a picture goes on in a
// few buffers and the demuxer is woken a few times per picture.
namespace platform::gst {

// Sets this up on a program stream demuxer (mpegpsdemux), before it adds its pads.
void JoinPicturePackets(GstElement* demuxer);

} // namespace platform::gst
