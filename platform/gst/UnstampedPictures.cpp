/*
 * A probe on the parser's source pad writes a time into the buffers that leave without one. Caps
 * events set the frame duration the count works with, and caps, segment and flush-stop events
 * restart the clock. In between, pictures go through the clock in the order they leave the parser,
 * those with a time of their own included, though these keep theirs.
 */
#include "platform/gst/UnstampedPictures.h"

#include "platform/gst/GstPtr.h"
#include "platform/gst/PictureOrder.h"

#include <optional>

namespace platform::gst {

namespace {

GST_DEBUG_CATEGORY_STATIC(stampsCategory);

// The probe's state: the streaming thread alone reaches it (events and buffers are serialized
// on the pad; flushes reset it only between them).
struct Stamps {
    PictureClock clock;
    // None until caps with a usable frame rate have passed; as long as it is none, Stamp changes
    // no buffer.
    GstClockTime frameDuration = GST_CLOCK_TIME_NONE;
};

void FreeStamps(gpointer stamps) { delete static_cast<Stamps*>(stamps); }

GstClockTime FrameDuration(GstEvent* event)
{
    GstCaps* caps = nullptr;
    gst_event_parse_caps(event, &caps);
    int numerator = 0;
    int denominator = 0;
    // A rate of 0/1, GStreamer's mark for a variable one, ends here too, so the scaling below
    // never divides by zero.
    if (!caps || gst_caps_is_empty(caps)
        || !gst_structure_get_fraction(gst_caps_get_structure(caps, 0), "framerate", &numerator, &denominator)
        || numerator <= 0 || denominator <= 0)
        return GST_CLOCK_TIME_NONE;
    // Nanoseconds, rounded down: 25/1 gives 40000000, 30000/1001 gives 33366666.
    return gst_util_uint64_scale_int(GST_SECOND, denominator, numerator);
}

void Stamp(GstPadProbeInfo* info, Stamps& stamps)
{
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    // A picture shown for more or less than a frame (repeated fields) puts the count off.
    if (!GST_CLOCK_TIME_IS_VALID(stamps.frameDuration)
        || (GST_BUFFER_DURATION_IS_VALID(buffer) && GST_BUFFER_DURATION(buffer) != stamps.frameDuration)) {
        stamps.clock.Reset();
        return;
    }
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return;
    const std::optional<PictureOrder> order = ReadPictureOrder(map.data, map.size);
    gst_buffer_unmap(buffer, &map);
    // Without a readable order the buffer passes as it came and the clock is not advanced.
    if (!order)
        return;
    const std::optional<uint64_t> given
        = GST_BUFFER_PTS_IS_VALID(buffer) ? std::optional<uint64_t>(GST_BUFFER_PTS(buffer)) : std::nullopt;
    const std::optional<uint64_t> shown = stamps.clock.Next(*order, given, stamps.frameDuration);
    if (given || !shown)
        return;
    // This may give up the old buffer and return a copy, so the probe's data must be set to the
    // result, or the pad would push a buffer it no longer owns.
    buffer = gst_buffer_make_writable(buffer);
    GST_BUFFER_PTS(buffer) = *shown;
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    GST_CAT_LOG(stampsCategory, "picture %d without a time stamp: %" GST_TIME_FORMAT, order->temporalReference,
                GST_TIME_ARGS(*shown));
}

GstPadProbeReturn OnData(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    auto& stamps = *static_cast<Stamps*>(data);
    if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
        Stamp(info, stamps);
        return GST_PAD_PROBE_OK;
    }
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_CAPS:
        stamps.frameDuration = FrameDuration(event);
        stamps.clock.Reset();
        break;
    case GST_EVENT_SEGMENT:
    case GST_EVENT_FLUSH_STOP:
        // The frame duration stays, as it belongs to the caps, which a flush leaves in force.
        stamps.clock.Reset();
        break;
    default:
        break;
    }
    return GST_PAD_PROBE_OK;
}

} // namespace

void StampPicturesByTheirOrder(GstElement* mpegvideoparse)
{
    static const bool categoryMade = [] {
        GST_DEBUG_CATEGORY_INIT(stampsCategory, "reelmond-stamps", 0, "pictures given the time of their order");
        return true;
    }();
    (void)categoryMade;
    PadPtr source(gst_element_get_static_pad(mpegvideoparse, "src"));
    if (!source)
        return;
    // Flush events must be asked for by name, since the downstream event type leaves them out. The
    // probe owns the Stamps and frees them when it goes.
    gst_pad_add_probe(source.get(),
                      GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM
                                      | GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                      OnData, new Stamps, FreeStamps);
}

} // namespace platform::gst
