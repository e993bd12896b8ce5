#include "platform/gst/GstStreamTypeFind.h"

#include "platform/gst/GstPtr.h"

namespace platform::gst {

namespace {

constexpr size_t TsPacket = 188;
constexpr int TsPacketsChecked = 4;
// A pack header (14 bytes, up to 7 of stuffing) and the next start code.
constexpr size_t PackHeaderPeek = 14 + 7 + 4;
constexpr size_t Peek = TsPacket * (TsPacketsChecked - 1) + 1;
static_assert(Peek >= PackHeaderPeek);

bool StartCode(const uint8_t* data) { return data[0] == 0 && data[1] == 0 && data[2] == 1; }

// An MPEG-2 pack header with all its marker bits, followed by another start code (a system
// header, a stream's packet, the next pack).
bool Mpeg2Pack(const uint8_t* data, size_t size)
{
    if (size < PackHeaderPeek || !StartCode(data) || data[3] != 0xba)
        return false;
    if ((data[4] & 0xc4) != 0x44 || !(data[6] & 0x04) || !(data[8] & 0x04) || !(data[9] & 0x01)
        || (data[12] & 0x03) != 0x03)
        return false;
    const uint8_t* next = data + 14 + (data[13] & 0x07);
    return StartCode(next) && next[3] >= 0xba;
}

bool TransportStream(const uint8_t* data, size_t size)
{
    if (size < Peek)
        return false;
    for (int packet = 0; packet < TsPacketsChecked; ++packet) {
        if (data[packet * TsPacket] != 0x47)
            return false;
    }
    return true;
}

void FindMpegStream(GstTypeFind* find, gpointer)
{
    // A file shorter than the peek is given as a whole (or not at all): the finders after this
    // one judge it.
    const guint8* data = gst_type_find_peek(find, 0, Peek);
    if (!data)
        return;
    if (const CapsPtr caps { MpegStreamCaps(data, Peek) })
        gst_type_find_suggest(find, GST_TYPE_FIND_MAXIMUM, caps.get());
}

} // namespace

GstCaps* MpegStreamCaps(const uint8_t* data, size_t size)
{
    if (!data)
        return nullptr;
    if (Mpeg2Pack(data, size))
        return gst_caps_new_simple("video/mpeg", "systemstream", G_TYPE_BOOLEAN, TRUE,
                                   "mpegversion", G_TYPE_INT, 2, nullptr);
    if (TransportStream(data, size))
        return gst_caps_new_simple("video/mpegts", "systemstream", G_TYPE_BOOLEAN, TRUE,
                                   "packetsize", G_TYPE_INT, int(TsPacket), nullptr);
    return nullptr;
}

void RegisterMpegStreamTypeFind()
{
    // Above every finder GStreamer ships (the highest are primary): the search ends at a
    // suggestion of maximum probability.
    gst_type_find_register(nullptr, "reelmond-mpeg-stream", GST_RANK_PRIMARY + 1000, FindMpegStream,
                           nullptr, nullptr, nullptr, nullptr);
}

} // namespace platform::gst
