#include "platform/gst/GstPacketBatch.h"

#include "platform/gst/GstPtr.h"

#include <utility>

namespace platform::gst {

namespace {

// A buffer holds 16 memories at most; one more would make it copy them into one.
constexpr guint MaxPackets = 16;

struct Batch {
    GMutex lock; // the streaming thread pushes, a flush may come from another thread
    GstBuffer* pending = nullptr;
    bool pictures = false; // the pad carries a picture stream (known from its caps)
    bool decided = false;
    bool releasing = false; // the held buffer is being pushed on before an event
};

void FreeBatch(gpointer data)
{
    auto* batch = static_cast<Batch*>(data);
    gst_clear_buffer(&batch->pending);
    g_mutex_clear(&batch->lock);
    delete batch;
}

GstBuffer* TakePending(Batch& batch)
{
    g_mutex_lock(&batch.lock);
    GstBuffer* pending = std::exchange(batch.pending, nullptr);
    g_mutex_unlock(&batch.lock);
    return pending;
}

bool IsPictureStream(GstPad* pad)
{
    const CapsPtr caps(gst_pad_get_current_caps(pad));
    if (!caps)
        return false;
    const GstStructure* structure = gst_caps_get_structure(caps.get(), 0);
    gboolean system = FALSE;
    return gst_structure_has_name(structure, "video/mpeg")
        && !(gst_structure_get_boolean(structure, "systemstream", &system) && system);
}

GstPadProbeReturn OnData(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    auto& batch = *static_cast<Batch*>(data);
    if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
        if (batch.releasing)
            return GST_PAD_PROBE_OK;
        if (!batch.decided) {
            batch.pictures = IsPictureStream(pad);
            batch.decided = true;
        }
        if (!batch.pictures)
            return GST_PAD_PROBE_OK;
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        g_mutex_lock(&batch.lock);
        const bool continues = batch.pending && !GST_BUFFER_PTS_IS_VALID(buffer)
            && !GST_BUFFER_DTS_IS_VALID(buffer) && !GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DISCONT)
            && gst_buffer_n_memory(batch.pending) + gst_buffer_n_memory(buffer) <= MaxPackets;
        // A dropped buffer is unreffed by the pad: what is kept takes its own reference.
        if (continues) {
            batch.pending = gst_buffer_append(batch.pending, gst_buffer_ref(buffer));
            g_mutex_unlock(&batch.lock);
            return GST_PAD_PROBE_DROP;
        }
        // A new picture (or a full batch): the one before goes on in this buffer's place.
        GstBuffer* previous = std::exchange(batch.pending, buffer);
        g_mutex_unlock(&batch.lock);
        if (!previous) {
            gst_buffer_ref(buffer);
            return GST_PAD_PROBE_DROP;
        }
        GST_PAD_PROBE_INFO_DATA(info) = previous;
        return GST_PAD_PROBE_OK;
    }
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_START || GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP) {
        if (GstBuffer* dropped = TakePending(batch))
            gst_buffer_unref(dropped);
    } else if (GST_EVENT_IS_SERIALIZED(event)) {
        // What was held goes before the event (an end of stream, a segment, new caps).
        // The probe sits on the queue's sink pad, where an event is not yet stored (an end of
        // stream would refuse the buffer after it): the buffer is chained in before it.
        if (GstBuffer* pending = TakePending(batch)) {
            batch.releasing = true;
            gst_pad_chain(pad, pending);
            batch.releasing = false;
        }
        if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS)
            batch.decided = false;
    }
    return GST_PAD_PROBE_OK;
}

// A demuxer pad linked to decodebin's queue: the packets are joined at the queue's sink pad.
void OnLinked(GstPad*, GstPad* peer, gpointer)
{
    auto* batch = new Batch;
    g_mutex_init(&batch->lock);
    gst_pad_add_probe(peer,
                      GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM
                                      | GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                      OnData, batch, FreeBatch);
}

void OnPadAdded(GstElement*, GstPad* pad, gpointer)
{
    if (GST_PAD_DIRECTION(pad) == GST_PAD_SRC)
        g_signal_connect(pad, "linked", G_CALLBACK(OnLinked), nullptr);
}

} // namespace

void JoinPicturePackets(GstElement* demuxer)
{
    g_signal_connect(demuxer, "pad-added", G_CALLBACK(OnPadAdded), nullptr);
}

} // namespace platform::gst
