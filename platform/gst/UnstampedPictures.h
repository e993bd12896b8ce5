#pragma once

#include <gst/gst.h>

// Pictures that come without a time stamp (a program stream stamps only the first picture
// that starts in each packet) are given the time their temporal reference shows them at
// (PictureOrder), as they leave the MPEG video parser: the decoder, left to guess, can guess a
// frame or more off, takes the frames after it for out of order, and two are never shown.
namespace platform::gst {

// Sets this up on an mpegvideoparse.
void StampPicturesByTheirOrder(GstElement* mpegvideoparse);

} // namespace platform::gst
