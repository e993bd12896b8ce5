#include "platform/gst/BusReader.h"

#include "platform/gst/GstErrorText.h"
#include "platform/gst/SoundOutput.h"
#include "platform/gst/VideoOutput.h"

namespace platform::gst {

namespace {

// What the sync handler needs, owned by the bus (which may outlive the reader).
struct SyncData {
    std::shared_ptr<LoopWake> wake;
    GstElement* soundPipeline; // when it decodes sound
};

GstBusSyncReply OnPost(GstBus*, GstMessage* message, gpointer data)
{
    const SyncData& sync = *static_cast<const SyncData*>(data);
    const bool error = GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR;
    if (error && sync.soundPipeline && SoundOutput::InSoundPath(GST_MESSAGE_SRC(message), sync.soundPipeline))
        OnSoundBranchError(sync.soundPipeline);
    // An error ends a playing clip; the end of a preroll lets a clip that resumes without sound
    // go on while the caller waits between frames.
    if (error || GST_MESSAGE_TYPE(message) == GST_MESSAGE_ASYNC_DONE)
        sync.wake->Wake();
    return GST_BUS_PASS;
}

} // namespace

BusReader::BusReader(GstElement* pipeline, std::shared_ptr<LoopWake> wake, SoundStream sound)
    : m_pipeline(pipeline), m_bus(gst_element_get_bus(pipeline))
{
    // Left in place to the end: the bus may outlive the reader, and its data with it.
    auto* sync = new SyncData { std::move(wake), sound == SoundStream::Decoded ? pipeline : nullptr };
    gst_bus_set_sync_handler(m_bus.get(), OnPost, sync,
                             [](gpointer data) { delete static_cast<SyncData*>(data); });
}

BusError BusReader::ErrorOf(GstMessage* message) const
{
    return { ErrorText(message), SoundOutput::InSoundPath(GST_MESSAGE_SRC(message), m_pipeline) };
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
