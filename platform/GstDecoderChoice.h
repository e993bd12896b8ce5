#pragma once

#include <QSize>

#include <gst/gst.h>

// Which decoder plays each stream of a clip, chosen when playbin plugs it:
// - a decoder from outside gst-libav before one from it (MPEG-2 video by mpeg2dec, MP2 sound by
//   mpg123audiodec), so that a clip other decoders can play never loads gst-libav and the
//   libraries it maps (libavfilter's chain, ~35 MB resident);
// - but video at least twice the area's width and height goes to gst-libav first, which then
//   decodes it at a half or a quarter of its size ("lowres"): the area shows no more pixels
//   than that, and the decoder does a fraction of the work;
// - a stream only gst-libav decodes still plays.
namespace platform::gst {

// Call on a new playbin, before it opens a file. area: the size its frames are shown at.
void SteerDecoders(GstElement* playbin, QSize area);

// How many times a picture of source size can be halved and still cover area in both
// directions (0, 1 or 2: gst-libav's lowres levels).
int HalvingsToFit(QSize source, QSize area);

} // namespace platform::gst
