#include "platform/gst/Mpeg2SequenceEnd.h"

#include "platform/gst/GstPtr.h"

#include <algorithm>
#include <cstdint>

namespace platform::gst {

namespace {

// Start codes (the byte after 00 00 01).
constexpr guint8 PictureStart = 0x00;
constexpr guint8 LastSliceStart = 0xaf;
constexpr guint8 ExtensionStart = 0xb5;
// The extension that gives a picture's structure (top field 1, bottom field 2, frame 3).
constexpr guint8 PictureCodingExtension = 0x8;
constexpr guint8 FramePicture = 0x3;

struct LastPicture {
    BufferPtr buffer; // the decoder's latest input: one picture
};

GstPadProbeReturn OnInput(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    auto& last = *static_cast<LastPicture*>(data);
    if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
        last.buffer.reset(gst_buffer_ref(GST_PAD_PROBE_INFO_BUFFER(info)));
        return GST_PAD_PROBE_OK;
    }
    const GstEventType type = GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info));
    if (type == GST_EVENT_FLUSH_STOP) {
        last.buffer.reset();
    } else if (type == GST_EVENT_EOS && last.buffer) {
        gint height = 0;
        CapsPtr caps(gst_pad_get_current_caps(pad));
        GstMapInfo map { };
        bool whole = false;
        // Without caps, a height or a readable buffer, whole stays false and no code is sent.
        if (caps && gst_structure_get_int(gst_caps_get_structure(caps.get(), 0), "height", &height)
            && gst_buffer_map(last.buffer.get(), &map, GST_MAP_READ)) {
            whole = LastPictureWhole(map.data, map.size, height);
            gst_buffer_unmap(last.buffer.get(), &map);
        }
        last.buffer.reset();
        if (whole) {
            static constexpr guint8 SequenceEndCode[] = { 0x00, 0x00, 0x01, 0xb7 };
            // The chain call runs this probe again for the four bytes, which become the kept
            // buffer. They hold no slice, so a second EOS finds no whole picture in them.
            gst_pad_chain(pad, gst_buffer_new_memdup(SequenceEndCode, sizeof SequenceEndCode));
        }
    }
    return GST_PAD_PROBE_OK;
}

} // namespace

bool LastPictureWhole(const guint8* coded, gsize size, int height)
{
    int lastRow = 0;
    guint8 structure = FramePicture;
    for (gsize at = 0; at + 3 < size; ++at) {
        if (coded[at] != 0 || coded[at + 1] != 0 || coded[at + 2] != 1)
            continue;
        const guint8 code = coded[at + 3];
        if (code == PictureStart) { // a new picture: its own rows count
            lastRow = 0;
            structure = FramePicture; // MPEG-1, or until its coding extension says otherwise
        } else if (code <= LastSliceStart) {
            lastRow = std::max(lastRow, int(code));
        } else if (code == ExtensionStart && at + 6 < size && coded[at + 4] >> 4 == PictureCodingExtension) {
            structure = coded[at + 6] & 0x3;
        }
    }
    // A field picture's slices number the rows of its field, half the frame's lines.
    // In 64 bits: the height comes from the container's header, any value up to INT_MAX.
    const int64_t lines = structure == FramePicture ? height : (int64_t(height) + 1) / 2;
    const int64_t rows = std::min<int64_t>((lines + 15) / 16, LastSliceStart);
    return lastRow >= rows;
}

// Flush events need their own mask bit, as the downstream one leaves them out. The probe owns the
// LastPicture and deletes it when it is removed.
void EndSequenceAtEos(GstElement* mpeg2dec)
{
    PadPtr sink(gst_element_get_static_pad(mpeg2dec, "sink"));
    if (sink)
        gst_pad_add_probe(sink.get(),
                          GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM
                                          | GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                          OnInput, new LastPicture,
                          [](gpointer data) { delete static_cast<LastPicture*>(data); });
}

} // namespace platform::gst
