#include "platform/gst/AdtsAsMpegAudio.h"

#include "platform/gst/AudioFrameHeader.h"
#include "platform/gst/GstPtr.h"
#include "platform/gst/PesPayload.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform::gst {

namespace {

GST_DEBUG_CATEGORY_STATIC(adtsCategory);

// How far into the file the stream's first payload is looked for (2 s of a 16 Mb/s stream),
// in reads of this size.
constexpr guint64 LookBound = 4 * 1024 * 1024;
constexpr guint Read = 64 * 1024;
// Enough for a header and the next one's sync word (an ADTS frame of 128 kb/s is ~340 bytes).
constexpr std::size_t Wanted = 1024;

bool IsMpegAudio(const GstCaps* caps)
{
    if (!caps || gst_caps_get_size(caps) != 1)
        return false;
    const GstStructure* structure = gst_caps_get_structure(caps, 0);
    int version = 0;
    return gst_structure_has_name(structure, "audio/mpeg")
        && gst_structure_get_int(structure, "mpegversion", &version) && version == 1;
}

// tsdemux names its pads <kind>_<program>_<PID in hex>.
int PidOf(GstPad* pad)
{
    const char* name = GST_OBJECT_NAME(pad);
    const char* last = name ? std::strrchr(name, '_') : nullptr;
    if (!last)
        return -1;
    char* end = nullptr;
    const long pid = std::strtol(last + 1, &end, 16);
    return end && *end == '\0' && pid > 0 && pid < 0x1FFF ? int(pid) : -1;
}

// The first payload of the stream on pid, read from the start of the file through tsdemux's
// sink pad, which pulls (a file); nothing when it pushes.
std::vector<uint8_t> FirstPayload(GstElement* tsdemux, int pid)
{
    std::vector<uint8_t> payload;
    PadPtr sink(gst_element_get_static_pad(tsdemux, "sink"));
    if (!sink || GST_PAD_MODE(sink.get()) != GST_PAD_MODE_PULL)
        return payload;
    PesSearch search;
    std::vector<uint8_t> carried; // a packet cut by the end of the read before
    for (guint64 offset = 0; offset < LookBound && payload.size() < Wanted;) {
        GstBuffer* raw = nullptr;
        if (gst_pad_pull_range(sink.get(), offset, Read, &raw) != GST_FLOW_OK || !raw)
            break;
        BufferPtr buffer(raw);
        GstMapInfo map;
        if (!gst_buffer_map(buffer.get(), &map, GST_MAP_READ))
            break;
        std::vector<uint8_t> data(carried);
        data.insert(data.end(), map.data, map.data + map.size);
        const gsize got = map.size;
        gst_buffer_unmap(buffer.get(), &map);
        FirstPesPayload(data.data(), data.size(), pid, Wanted, payload, search);
        if (search.ended || payload.size() >= Wanted)
            break;
        if (got < Read)
            break; // the end of the file
        // Whole packets were read from the first sync byte on (as FirstPesPayload reads them,
        // after whatever comes before it): the cut one goes on.
        const std::size_t first = std::size_t(std::find(data.begin(), data.end(), uint8_t(0x47)) - data.begin());
        const std::size_t whole = first + (data.size() - first) / 188 * 188;
        carried.assign(data.begin() + whole, data.end());
        offset += got;
    }
    return payload;
}

// Runs before decodebin's own handler (connected when tsdemux was made, before decodebin
// connects its own), so decodebin plugs for the caps given here.
void OnPadAdded(GstElement* tsdemux, GstPad* pad, gpointer)
{
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
        return;
    if (CapsPtr current { gst_pad_get_current_caps(pad) }; !IsMpegAudio(current.get()))
        return;
    const int pid = PidOf(pad);
    if (pid < 0)
        return;
    const std::vector<uint8_t> payload = FirstPayload(tsdemux, pid);
    const AudioFraming framing = FirstAudioFraming(payload.data(), payload.size());
    if (framing != AudioFraming::AdtsMpeg2 && framing != AudioFraming::AdtsMpeg4)
        return;
    GST_CAT_INFO_OBJECT(adtsCategory, pad, "ADTS carried as MPEG audio: given AAC's caps");
    CapsPtr caps(gst_caps_new_simple("audio/mpeg", "mpegversion", G_TYPE_INT, framing == AudioFraming::AdtsMpeg2 ? 2 : 4,
                                     "stream-format", G_TYPE_STRING, "adts", nullptr));
    // Stored in the place of the caps the pad came with (a sticky event of the same type).
    gst_pad_store_sticky_event(pad, EventPtr(gst_event_new_caps(caps.get())).get());
}

} // namespace

void TellAdtsFromMpegAudio(GstElement* tsdemux)
{
    static const bool categoryMade = [] {
        GST_DEBUG_CATEGORY_INIT(adtsCategory, "reelmond-adts", 0, "ADTS told from MPEG audio");
        return true;
    }();
    (void)categoryMade;
    g_signal_connect(tsdemux, "pad-added", G_CALLBACK(OnPadAdded), nullptr);
}

} // namespace platform::gst
