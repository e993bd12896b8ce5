#pragma once

#include <gst/gst.h>

// decodebin holds a reference to each of its end pads while it exposes them. When it finds
// itself going down between its two looks at that (an open cancelled at that moment, once in
// some hundred under load), it returns without letting them go: each pad and its proxy pad
// stay alive for good. The pads it asks "autoplug-continue" about are noted; once decodebin
// is gone, none of them is anyone's any more, so one still alive with no parent and only that
// reference is such a leaked pad, and is let go.
namespace platform::gst {

// Sets this up on a decodebin. The pads are noted by an emission hook, which sees every
// emission of the signal: a handler would miss those that one before it (playbin's) ends.
void LetGoOfLeakedEndPads(GstElement* decodebin);

} // namespace platform::gst
