#pragma once

#include <gst/gst.h>

#include <cstddef>
#include <cstdint>

// A quick recognition of the containers the viewer mostly plays. GStreamer's own type finding
// tries one finder after another on a file whose name says nothing (".bin"), ~27 ms of each
// open; a file that starts with an MPEG-2 program stream's pack header or with MPEG transport
// stream packets is known from its first bytes instead. Every other file goes on to GStreamer's
// finders as before.
namespace platform::gst {

// The caps of the stream data starts with (at least the first 565 bytes of the file, or all of
// it): an MPEG-2 program stream or an MPEG transport stream of 188-byte packets; null for
// anything else.
GstCaps* MpegStreamCaps(const uint8_t* data, size_t size);

// Registers the finder above ahead of GStreamer's own, once per process (after gst_init).
void RegisterMpegStreamTypeFind();

} // namespace platform::gst
