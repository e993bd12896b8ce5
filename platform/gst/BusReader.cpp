#include "platform/gst/BusReader.h"

#include "platform/gst/GstDecoderChoice.h"
#include "platform/gst/GstErrorText.h"
#include "platform/gst/SoundOutput.h"
#include "platform/gst/VideoOutput.h"

namespace platform::gst {

namespace {

// What the sync handler needs, owned by the bus (which may outlive the reader).
struct SyncData {
    GstElement* pipeline;
    std::shared_ptr<LoopWake> wake; // null for a bus read here only
    bool soundDecoded;
    std::function<void(GstMessage*)> onPost; // a bus read here only
};

GstBusSyncReply OnPost(GstBus*, GstMessage* message, gpointer data)
{
    const SyncData& sync = *static_cast<const SyncData*>(data);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_STREAM_STATUS)
        OnStreamStatus(sync.pipeline, message);
    if (sync.onPost) {
        sync.onPost(message);
        gst_message_unref(message);
        return GST_BUS_DROP;
    }
    const bool error = GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR;
    if (error && sync.soundDecoded && SoundOutput::InSoundPath(GST_MESSAGE_SRC(message), sync.pipeline))
        OnSoundBranchError(sync.pipeline);
    // An error ends a playing clip; the end of a preroll lets a clip that resumes without sound
    // go on while the caller waits between frames.
    if (error || GST_MESSAGE_TYPE(message) == GST_MESSAGE_ASYNC_DONE)
        sync.wake->Wake();
    return GST_BUS_PASS;
}

void SetSyncHandler(GstBus* bus, SyncData* sync)
{
    // Left in place to the end: the bus may outlive the reader, and its data with it.
    gst_bus_set_sync_handler(bus, OnPost, sync, [](gpointer data) { delete static_cast<SyncData*>(data); });
}

} // namespace

BusReader::BusReader(GstElement* pipeline, std::shared_ptr<LoopWake> wake, SoundStream sound)
    : m_pipeline(pipeline), m_bus(gst_element_get_bus(pipeline))
{
    SetSyncHandler(m_bus.get(), new SyncData { pipeline, std::move(wake), sound == SoundStream::Decoded, { } });
}

BusReader::BusReader(GstElement* pipeline, std::function<void(GstMessage*)> onPost)
    : m_pipeline(pipeline), m_bus(gst_element_get_bus(pipeline))
{
    SetSyncHandler(m_bus.get(), new SyncData { pipeline, nullptr, false, std::move(onPost) });
}

BusError BusReader::ErrorOf(GstMessage* message) const
{
    return { ErrorText(message), SoundOutput::InSoundPath(GST_MESSAGE_SRC(message), m_pipeline),
             ReplaceableDecoder(message, { }) };
}

OpenNews BusReader::NextForOpen(GstClockTime timeout)
{
    constexpr auto Wanted = static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_ASYNC_DONE
                                                        | GST_MESSAGE_ELEMENT | GST_MESSAGE_APPLICATION);
    const gint64 end = g_get_monotonic_time() + gint64(GST_TIME_AS_USECONDS(timeout));
    for (gint64 left = gint64(GST_TIME_AS_USECONDS(timeout));; left = end - g_get_monotonic_time()) {
        MessagePtr message(gst_bus_timed_pop_filtered(m_bus.get(), std::max<gint64>(left, 0) * GST_USECOND, Wanted));
        if (!message)
            return { };
        GstMessage* posted = message.get();
        switch (GST_MESSAGE_TYPE(posted)) {
        case GST_MESSAGE_ERROR:
            return { OpenNews::Kind::Error, ErrorOf(posted) };
        case GST_MESSAGE_ASYNC_DONE:
            if (GST_MESSAGE_SRC(posted) == GST_OBJECT(m_pipeline))
                return { OpenNews::Kind::Prerolled, { } };
            break;
        case GST_MESSAGE_ELEMENT:
            if (gst_message_has_name(posted, "missing-plugin"))
                return { OpenNews::Kind::MissingPlugin, { } };
            break;
        default:
            if (VideoOutput::IsFirstPicture(posted))
                return { OpenNews::Kind::FirstPicture, { } };
            break;
        }
    }
}

std::optional<BusError> BusReader::TakeError()
{
    while (MessagePtr message { gst_bus_pop(m_bus.get()) }) {
        if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR)
            return ErrorOf(message.get());
    }
    return std::nullopt;
}

} // namespace platform::gst
