#pragma once

#include <gst/gst.h>

// GStreamer 1.22's deinterlace reads the sink's quality messages on its own: after a picture
// that reached the sink late by any amount (0.15 ms was enough) it skips every field up to
// that picture's time plus twice the lateness plus a field, so the next one or two fields were
// never made, though the sink would have shown them well within its tolerance. Under load a
// 50i clip so lost 26 of its 500 fields, each a gap of two or three field durations. The
// messages go past it to the decoder, which skips whole frames only when it falls behind by
// more than it has decoded ahead; a picture that is really late is still dropped by the sink
// (its max-lateness).
namespace platform::gst {

// Sets this up on a deinterlace element, for its life.
void PassQosPastDeinterlace(GstElement* deinterlace);

} // namespace platform::gst
