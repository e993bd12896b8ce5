#include "platform/gst/FirstPicture.h"

#include "platform/FileSystem.h"
#include "platform/FrameScaler.h"
#include "platform/GstDecoderChoice.h"
#include "platform/GstFactoryName.h"
#include "platform/GstPacketBatch.h"
#include "platform/GstPtr.h"
#include "platform/GstStateChange.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <mutex>

namespace platform::gst {

namespace {

// playbin's GstPlayFlags (the enum is not in a public header): the picture alone, through our
// own converter.
constexpr guint PlayVideo = 0x1;
constexpr guint PlayNativeVideo = 0x40;

// A pipeline released before its preroll has ended lets it end first, within this bound, and
// only then goes down: playbin's outputs let go of their pads only on their way down from
// PAUSED (the same reason as for a playback's cancelled open).
constexpr GstClockTime SettleBound = 3 * GST_SECOND;

using State = FirstPictureJob::State;

// What the streaming threads, the bus and the job share.
struct Shared {
    QSize size;
    std::mutex mutex;
    State state = State::Working;
    QImage picture;
    // Set on the UI thread only: the job is released, done is not to run.
    bool released = false;
    std::function<void()> done;
    // Set by the job when it is released: a preroll still coming is not stretched.
    std::atomic<bool> cancelled { false };
};
using SharedPtr = std::shared_ptr<Shared>;

// The first answer wins; done is posted to the UI thread and runs there unless the job has
// been released by then (released is read and written on that thread only).
void Finish(const SharedPtr& shared, State state, QImage picture = { })
{
    {
        std::lock_guard lock(shared->mutex);
        if (shared->state != State::Working)
            return;
        shared->state = state;
        shared->picture = std::move(picture);
    }
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || shared->cancelled)
        return;
    QMetaObject::invokeMethod(application, [weak = std::weak_ptr<Shared>(shared)] {
        const SharedPtr held = weak.lock();
        if (!held || held->released || !held->done)
            return;
        const std::function<void()> done = held->done; // the job may be released in it
        done();
    }, Qt::QueuedConnection);
}

bool IsSoundCaps(const GstCaps* caps)
{
    return caps && !gst_caps_is_any(caps) && gst_caps_get_size(caps) > 0
        && g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), "audio/");
}

// decodebin's "autoplug-continue": the sound stream is neither parsed nor decoded.
gboolean ContinueUnlessSound(GstElement*, GstPad*, GstCaps* caps, gpointer)
{
    return !IsSoundCaps(caps);
}

// playbin's "element-setup": no sound decoded, and one decoded frame queued before the sink
// as in playback, so the preroll does not decode frames ahead for nothing.
void SetUpElement(GstElement*, GstElement* element, gpointer)
{
    if (MadeBy(element, "decodebin"))
        g_signal_connect(element, "autoplug-continue", G_CALLBACK(ContinueUnlessSound), nullptr);
    else if (MadeBy(element, "queue") && g_strcmp0(GST_OBJECT_NAME(element), "vqueue") == 0)
        g_object_set(element, "max-size-buffers", 1, nullptr);
}

// The preroll, on the streaming thread: the first frame stretched as playback stretches it.
GstFlowReturn TakePreroll(GstAppSink* sink, gpointer data)
{
    const SharedPtr& shared = *static_cast<SharedPtr*>(data);
    if (shared->cancelled)
        return GST_FLOW_OK;
    QImage picture;
    if (SamplePtr sample { gst_app_sink_pull_preroll(sink) }) {
        GstCaps* caps = gst_sample_get_caps(sample.get());
        GstBuffer* buffer = gst_sample_get_buffer(sample.get());
        GstVideoInfo info;
        GstVideoFrame frame { };
        if (caps && buffer && gst_video_info_from_caps(&info, caps)
            && gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) {
            picture = FrameScaler(shared->size).Scale(frame); // the only image of its pixels
            gst_video_frame_unmap(&frame);
        }
    }
    const State state = picture.isNull() ? State::Failed : State::Ready;
    Finish(shared, state, std::move(picture));
    return GST_FLOW_OK;
}

// The end of the stream before any picture: a file without one.
void EndWithoutPicture(GstAppSink*, gpointer data)
{
    Finish(*static_cast<SharedPtr*>(data), State::Failed);
}

void DeleteShared(gpointer data) { delete static_cast<SharedPtr*>(data); }

struct BusData {
    SharedPtr shared;
    GstElement* pipeline; // outlives every post on its bus
};

void DeleteBusData(gpointer data) { delete static_cast<BusData*>(data); }

// In the thread that posts: an error, or a preroll that ended without a picture (no video
// stream, no decoder for it), fails the job.
GstBusSyncReply OnBusMessage(GstBus*, GstMessage* message, gpointer data)
{
    const auto& bus = *static_cast<const BusData*>(data);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR
        || (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ASYNC_DONE
            && GST_MESSAGE_SRC(message) == GST_OBJECT(bus.pipeline)))
        Finish(bus.shared, State::Failed);
    gst_message_unref(message); // nobody reads this bus: every message is dropped here
    return GST_BUS_DROP;
}

// The video output as playback builds it: deinterlace (for pictures marked interlaced, one
// frame per frame), videoconvert (only for a decoder of another format), an appsink taking
// I420 that holds one frame.
ElementPtr MakeVideoOut(const SharedPtr& shared)
{
    auto bin = SinkFloating(gst_bin_new(nullptr));
    auto deinterlace = SinkFloating(gst_element_factory_make("deinterlace", nullptr));
    auto convert = SinkFloating(gst_element_factory_make("videoconvert", nullptr));
    auto appsink = SinkFloating(gst_element_factory_make("appsink", nullptr));
    if (!bin || !convert || !appsink)
        return nullptr;
    CapsPtr caps(gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", nullptr));
    auto* sink = GST_APP_SINK(appsink.get());
    gst_app_sink_set_caps(sink, caps.get());
    gst_app_sink_set_max_buffers(sink, 1);
    gst_app_sink_set_drop(sink, FALSE);
    gst_app_sink_set_emit_signals(sink, FALSE);
    GstAppSinkCallbacks callbacks { };
    callbacks.eos = EndWithoutPicture;
    callbacks.new_preroll = TakePreroll;
    gst_app_sink_set_callbacks(sink, &callbacks, new SharedPtr(shared), DeleteShared);
    gst_base_sink_set_last_sample_enabled(GST_BASE_SINK(sink), FALSE);

    gst_bin_add_many(GST_BIN(bin.get()), convert.get(), appsink.get(), nullptr);
    GstElement* first = convert.get();
    if (deinterlace) {
        gst_util_set_object_arg(G_OBJECT(deinterlace.get()), "fields", "top");
        gst_bin_add(GST_BIN(bin.get()), deinterlace.get());
        first = deinterlace.get();
    }
    if ((deinterlace && !gst_element_link(deinterlace.get(), convert.get()))
        || !gst_element_link(convert.get(), appsink.get()))
        return nullptr;
    PadPtr target(gst_element_get_static_pad(first, "sink"));
    if (!gst_element_add_pad(bin.get(), gst_ghost_pad_new("sink", target.get())))
        return nullptr;
    return bin;
}

class GstFirstPictureJob final : public FirstPictureJob {
public:
    GstFirstPictureJob(const std::string& path, QSize size, std::function<void()> done)
        : m_shared(std::make_shared<Shared>())
    {
        m_shared->size = size;
        m_shared->done = std::move(done);
        // GStreamer never sees anything but a regular file (a FIFO would block its open).
        if (!Open(path))
            Finish(m_shared, State::Failed);
    }

    ~GstFirstPictureJob() override
    {
        m_shared->released = true;
        m_shared->cancelled = true;
        if (!m_pipeline)
            return;
        // The pipeline goes down on the state-change pool, which holds it until then, once its
        // preroll has ended (at once when the picture has come).
        m_change = StateChange::Settle(m_pipeline.get(), SettleBound, std::move(m_change));
        StateChange::Start(m_pipeline.get(), GST_STATE_NULL, std::move(m_change));
    }

    GstFirstPictureJob(const GstFirstPictureJob&) = delete;
    GstFirstPictureJob& operator=(const GstFirstPictureJob&) = delete;

    State Poll() override
    {
        std::lock_guard lock(m_shared->mutex);
        return m_shared->state;
    }

    QImage Picture() const override
    {
        std::lock_guard lock(m_shared->mutex);
        return m_shared->picture;
    }

private:
    bool Open(const std::string& path)
    {
        if (!IsRegularFile(path))
            return false;
        CharPtr uri(gst_filename_to_uri(path.c_str(), nullptr));
        auto pipeline = SinkFloating(gst_element_factory_make("playbin", nullptr));
        ElementPtr videoOut = MakeVideoOut(m_shared);
        if (!uri || !pipeline || !videoOut)
            return false;
        g_object_set(pipeline.get(), "flags", PlayVideo | PlayNativeVideo, "uri", uri.get(),
                     "video-sink", videoOut.get(), nullptr);
        // playbin asks a sound output what it takes even without sound, and would make the
        // desktop's own, which connects to the sound server: one that needs none answers.
        if (auto silent = SinkFloating(gst_element_factory_make("fakesink", nullptr)))
            g_object_set(pipeline.get(), "audio-sink", silent.get(), nullptr);
        g_signal_connect(pipeline.get(), "element-setup", G_CALLBACK(SetUpElement), nullptr);
        SteerDecoders(pipeline.get());
        JoinPicturePackets(pipeline.get());
        BusPtr bus(gst_element_get_bus(pipeline.get()));
        gst_bus_set_sync_handler(bus.get(), OnBusMessage, new BusData { m_shared, pipeline.get() },
                                 DeleteBusData);
        m_pipeline = std::move(pipeline);
        m_change = StateChange::Start(m_pipeline.get(), GST_STATE_PAUSED, nullptr);
        return true;
    }

    SharedPtr m_shared;
    ElementPtr m_pipeline;
    std::shared_ptr<StateChange> m_change;
};

class GstFirstPictureMaker final : public FirstPictureMaker {
public:
    std::unique_ptr<FirstPictureJob> Start(const std::string& path, QSize size,
                                           std::function<void()> done) override
    {
        return std::make_unique<GstFirstPictureJob>(path, size, std::move(done));
    }
};

} // namespace

std::unique_ptr<FirstPictureMaker> CreateFirstPictureMaker()
{
    return std::make_unique<GstFirstPictureMaker>();
}

} // namespace platform::gst
