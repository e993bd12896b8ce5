#pragma once

#include <gst/gst.h>

// Which decoder plays each stream of a clip, chosen when playbin plugs it: a decoder from
// outside gst-libav before one from it (MPEG-2 video by mpeg2dec, MP2 sound by mpg123audiodec),
// so that a clip other decoders can play never loads gst-libav and the libraries it maps
// (libavfilter's chain, ~35 MB resident); a stream only gst-libav decodes still plays. Every
// picture is decoded at its full size, also a large one: decoding it reduced ("lowres") saved
// no CPU, and taking a picture apart before the filtered stretch sees it shows false
// patterns.
namespace platform::gst {

// Call on a new playbin, before it opens a file.
void SteerDecoders(GstElement* playbin);

} // namespace platform::gst
