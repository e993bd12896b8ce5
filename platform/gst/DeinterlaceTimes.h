#pragma once

#include <gst/gst.h>

// GStreamer 1.22's deinterlace stamps each picture with the time of the field at its latency
// position, not of the field it made the picture from; the two differ while its history fills
// and while it drains. With yadif (one field of latency) after a start or a flush the first two
// pictures carried the times of the two fields after them (the picture of 0.54 s stamped 0.58
// s), and at the end of the stream the last field but one was stamped two fields early and the
// last one came twice more after it: a sink shows such pictures late or drops them (the clip's
// start stood still for two fields, its last picture but one never showed). The pictures
// themselves come one per field in order, so their times are set right here:
// - after a start or a flush, while the element's time runs ahead of the fields it was given,
//   each picture gets the first field's time and each next one the time after the one before;
// - while it drains at the end, each picture follows the one before, and one that would end
//   after the last field given is a repeat and is dropped;
// - otherwise a picture not later than the one before it is a repeat and is dropped.
// Pictures that pass through (progressive ones) keep their times: they never run ahead.
namespace platform::gst {

// Sets this up on a deinterlace element, for its life.
void KeepDeinterlaceTimes(GstElement* deinterlace);

} // namespace platform::gst
