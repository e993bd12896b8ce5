#include "platform/gst/AdtsAsMpegAudio.h"

#include "platform/gst/AudioFrameHeader.h"
#include "platform/gst/GstPtr.h"

#include <vector>

namespace platform::gst {

namespace {

GST_DEBUG_CATEGORY_STATIC(adts);

bool IsMpegAudio(const GstCaps* caps)
{
    if (!caps || gst_caps_get_size(caps) != 1)
        return false;
    const GstStructure* structure = gst_caps_get_structure(caps, 0);
    int version = 0;
    return gst_structure_has_name(structure, "audio/mpeg")
        && gst_structure_get_int(structure, "mpegversion", &version) && version == 1;
}

// Takes the pad's sticky events that come after its caps (segment, tags) off it, in their
// order: new caps stored after them would be out of order.
gboolean TakeLaterEvent(GstPad*, GstEvent** event, gpointer later)
{
    if (GST_EVENT_TYPE(*event) > GST_EVENT_CAPS) {
        // The pad's reference becomes ours.
        static_cast<std::vector<EventPtr>*>(later)->emplace_back(*event);
        *event = nullptr;
    }
    return TRUE;
}

gboolean TakeCaps(GstPad*, GstEvent** event, gpointer caps)
{
    if (GST_EVENT_TYPE(*event) != GST_EVENT_CAPS)
        return TRUE;
    static_cast<EventPtr*>(caps)->reset(*event);
    *event = nullptr;
    return FALSE;
}

// Stores the caps the payload shows (or those the pad came with) and the events taken off
// after them. Storing the caps wakes decodebin, which waits for them (notify::caps) and plugs
// and links the chain for them on this thread; the events then go on to it.
void GiveCaps(GstPad* pad, GstCaps* original, AudioFraming framing)
{
    std::vector<EventPtr> later;
    gst_pad_sticky_events_foreach(pad, TakeLaterEvent, &later);
    GstCaps* caps = nullptr;
    if (framing == AudioFraming::AdtsMpeg2 || framing == AudioFraming::AdtsMpeg4) {
        caps = gst_caps_new_simple("audio/mpeg", "mpegversion", G_TYPE_INT, framing == AudioFraming::AdtsMpeg2 ? 2 : 4,
                                   "stream-format", G_TYPE_STRING, "adts", nullptr);
        GST_CAT_INFO_OBJECT(adts, pad, "ADTS carried as MPEG audio: given AAC's caps");
    } else {
        caps = gst_caps_ref(original);
    }
    gst_pad_push_event(pad, gst_event_new_caps(caps));
    gst_caps_unref(caps);
    for (EventPtr& event : later)
        gst_pad_push_event(pad, event.release());
}

// What a pad's probe holds until the payload is seen.
struct Held {
    CapsPtr original; // the caps the pad came with
    bool given = false;
};

void FreeHeld(gpointer held) { delete static_cast<Held*>(held); }

void Give(GstPad* pad, Held& held, AudioFraming framing)
{
    held.given = true; // the events pushed from here on pass the probe
    GiveCaps(pad, held.original.get(), framing);
}

// decodebin links the pad to its multiqueue at once: a segment or tags that reached it now
// would come before the caps. They stay on the pad and go on after the caps (GiveCaps).
GstPadProbeReturn OnFirstData(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    auto& held = *static_cast<Held*>(data);
    if (held.given)
        return GST_PAD_PROBE_OK;
    if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
        GstMapInfo map;
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        AudioFraming framing = AudioFraming::Unknown;
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            framing = FirstAudioFraming(map.data, map.size);
            gst_buffer_unmap(buffer, &map);
        }
        Give(pad, held, framing);
        return GST_PAD_PROBE_REMOVE;
    }
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_IS_STICKY(event) && GST_EVENT_TYPE(event) > GST_EVENT_CAPS && GST_EVENT_TYPE(event) != GST_EVENT_EOS)
        return GST_PAD_PROBE_DROP;
    // Data that is not a payload (a gap) needs caps before it: those the pad came with.
    if (GST_EVENT_TYPE(event) == GST_EVENT_GAP) {
        Give(pad, held, AudioFraming::Unknown);
        return GST_PAD_PROBE_REMOVE;
    }
    return GST_PAD_PROBE_OK;
}

// Runs before decodebin's own handler (connected when tsdemux was made, before decodebin
// connects its own): decodebin finds a pad without caps and waits for them.
void OnPadAdded(GstElement*, GstPad* pad, gpointer)
{
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
        return;
    if (CapsPtr current { gst_pad_get_current_caps(pad) }; !IsMpegAudio(current.get()))
        return;
    EventPtr caps;
    gst_pad_sticky_events_foreach(pad, TakeCaps, &caps);
    if (!caps)
        return;
    GstCaps* original = nullptr;
    gst_event_parse_caps(caps.get(), &original);
    auto* held = new Held { CapsPtr(gst_caps_ref(original)) };
    gst_pad_add_probe(pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                      OnFirstData, held, FreeHeld);
}

} // namespace

void TellAdtsFromMpegAudio(GstElement* tsdemux)
{
    static const bool categoryMade = [] {
        GST_DEBUG_CATEGORY_INIT(adts, "reelmond-adts", 0, "ADTS told from MPEG audio");
        return true;
    }();
    (void)categoryMade;
    g_signal_connect(tsdemux, "pad-added", G_CALLBACK(OnPadAdded), nullptr);
}

} // namespace platform::gst
