#pragma once

#include <gst/gst.h>

// libmpeg2 shows a stream's last pictures only once it has seen the sequence end code, and
// mpeg2dec does not drain it at the end of the stream; the demuxers do not pass the code on
// (and many files lack it): without it mpeg2dec drops the clip's last two frames. At the end of
// the stream the code is given to it before the end itself, when the last picture came whole:
// a clip cut short would show its torn last picture instead.
namespace platform::gst {

// Sets this up on an mpeg2dec.
void EndSequenceAtEos(GstElement* mpeg2dec);

// True when coded (one or more coded pictures) ends with a picture that holds a slice of each
// macroblock row, as numbered in the slice start codes: the rows of a frame of height lines,
// or, for a field picture (as some broadcast encoders send), the rows of its field.
bool LastPictureWhole(const guint8* coded, gsize size, int height);

} // namespace platform::gst
