#include "platform/gst/FirstPicture.h"

#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/FreedMemory.h"
#include "platform/LoopWake.h"
#include "platform/gst/GstPtr.h"
#include "platform/gst/GstStateChange.h"
#include "platform/gst/PictureStretcher.h"
#include "platform/gst/PlaybinSetup.h"
#include "platform/gst/SoundOutput.h"
#include "platform/gst/VideoOutput.h"

#include <gst/video/gstvideodecoder.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <mutex>

namespace platform::gst {

namespace {

// A pipeline released before its preroll has ended lets it end first, within this bound, and
// only then goes down: playbin's outputs let go of their pads only on their way down from
// PAUSED (the same reason as for a playback's cancelled open).
constexpr GstClockTime SettleBound = 3 * GST_SECOND;

using State = FirstPictureJob::State;

// A preparing pipeline wants one picture. libav's video decoders (as playback sets them) run
// several frame threads, each with a picture of its own in flight, and frame threading holds
// the first picture back a frame per thread: one thread decodes it at once, holding only the
// pictures it refers to.
void DecodeOnOneThread(GstElement*, GstElement* element, gpointer)
{
    if (GST_IS_VIDEO_DECODER(element) && g_object_class_find_property(G_OBJECT_GET_CLASS(element), "max-threads"))
        g_object_set(element, "max-threads", 1, nullptr);
}

// What the streaming threads, the bus and the job share.
struct Shared {
    QSize size;
    std::mutex mutex;
    State state = State::Working;
    QImage picture;
    // Read and written on the UI thread only: the job is released, done is not to run.
    bool released = false;
    std::function<void()> done;
    // Set by the job when it is released: a preroll still coming is not stretched.
    std::atomic<bool> cancelled { false };
    // Set on the streaming thread once the first picture is handed to the stretcher: the end
    // of the preroll (or an error) that follows does not fail the job.
    std::atomic<bool> pictureComing { false };
};
using SharedPtr = std::shared_ptr<Shared>;

// The first answer wins; done is posted to the UI thread and runs there unless the job has
// been released by then.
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

// What the bus's sync handler needs, owned by the bus (which the pipeline owns).
struct BusData {
    SharedPtr shared;
    GstElement* pipeline;
    std::shared_ptr<VideoOutput> output;
    // The maker's; gone once the maker is (pipelines may still be going down then).
    std::weak_ptr<PictureStretcher> stretcher;
};

// Hands the prerolled picture to the stretcher; false when there is none or no stretcher.
bool StretchPreroll(const BusData& bus)
{
    SamplePtr sample = bus.output->TakePreroll();
    const std::shared_ptr<PictureStretcher> stretcher = bus.stretcher.lock();
    if (!sample || !stretcher)
        return false;
    bus.shared->pictureComing = true;
    stretcher->Post(
        std::move(sample), bus.shared->size, [weak = std::weak_ptr<Shared>(bus.shared)] {
            const SharedPtr shared = weak.lock();
            return shared && !shared->cancelled;
        },
        [weak = std::weak_ptr<Shared>(bus.shared)](QImage picture) {
            if (const SharedPtr shared = weak.lock()) {
                const State state = picture.isNull() ? State::Failed : State::Ready;
                Finish(shared, state, std::move(picture));
            }
        });
    return true;
}

void DeleteBusData(gpointer data) { delete static_cast<BusData*>(data); }

// In the thread that posts: the video output's first picture (posted from its streaming thread
// as it prerolls) goes to the stretcher; an error, or a preroll that ended without a picture
// (no video stream, no decoder for it), fails the job. Nobody reads this bus: every message
// ends here.
GstBusSyncReply OnBusMessage(GstBus*, GstMessage* message, gpointer data)
{
    const auto& bus = *static_cast<const BusData*>(data);
    if (VideoOutput::IsFirstPicture(message)) {
        if (!bus.shared->cancelled && !bus.shared->pictureComing && !StretchPreroll(bus))
            Finish(bus.shared, State::Failed);
    } else if ((GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR
                || (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ASYNC_DONE
                    && GST_MESSAGE_SRC(message) == GST_OBJECT(bus.pipeline)))
               && !bus.shared->pictureComing) {
        Finish(bus.shared, State::Failed);
    }
    gst_message_unref(message);
    return GST_BUS_DROP;
}

class GstFirstPictureJob final : public FirstPictureJob {
public:
    GstFirstPictureJob(const std::string& path, QSize size, std::function<void()> done,
                       std::weak_ptr<PictureStretcher> stretcher)
        : m_shared(std::make_shared<Shared>()), m_stretcher(std::move(stretcher))
    {
        m_shared->size = size;
        m_shared->done = std::move(done);
        bool started = false;
        try {
            started = Open(path);
        } catch (const EOleSysError&) {
            // an element missing: no picture
        }
        if (!started)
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
        // Its threads freed its memory (the demuxed packets, the decoder's, 7 MB for an HD
        // neighbour) into arenas that keep it; once it is disposed, that goes back.
        StateChange::Start(m_pipeline.get(), GST_STATE_NULL, std::move(m_change), ReturnFreedMemory);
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
    // playback's playbin and video output, without sound, set to PAUSED.
    bool Open(const std::string& path)
    {
        // GStreamer never sees anything but a regular file (a FIFO would block its open).
        if (!IsRegularFile(path))
            return false;
        CharPtr uri(gst_filename_to_uri(path.c_str(), nullptr));
        ElementPtr pipeline = MakePlaybin(SoundStream::Ignored);
        if (!uri || !pipeline)
            return false;
        // After playback's own changes, which it overrides.
        g_signal_connect(pipeline.get(), "element-setup", G_CALLBACK(DecodeOnOneThread), nullptr);
        // The video output wakes nobody: the bus's sync handler takes its picture.
        auto wake = std::make_shared<LoopWake>();
        wake->Disable();
        auto output = std::make_shared<VideoOutput>(std::move(wake));
        const SoundOutput placeholder(pipeline.get()); // a server-less sound output
        g_object_set(pipeline.get(), "uri", uri.get(), "video-sink", output->Bin(), nullptr);
        BusPtr bus(gst_element_get_bus(pipeline.get()));
        gst_bus_set_sync_handler(bus.get(), OnBusMessage,
                                 new BusData { m_shared, pipeline.get(), std::move(output), m_stretcher }, DeleteBusData);
        m_pipeline = std::move(pipeline);
        m_change = StateChange::Start(m_pipeline.get(), GST_STATE_PAUSED, nullptr);
        return true;
    }

    SharedPtr m_shared;
    std::weak_ptr<PictureStretcher> m_stretcher;
    ElementPtr m_pipeline;
    std::shared_ptr<StateChange> m_change;
};

class GstFirstPictureMaker final : public FirstPictureMaker {
public:
    std::unique_ptr<FirstPictureJob> Start(const std::string& path, QSize size,
                                           std::function<void()> done) override
    {
        return std::make_unique<GstFirstPictureJob>(path, size, std::move(done), m_stretcher);
    }

private:
    // Every picture is stretched on its one long-lived thread.
    std::shared_ptr<PictureStretcher> m_stretcher = std::make_shared<PictureStretcher>();
};

} // namespace

std::unique_ptr<FirstPictureMaker> CreateFirstPictureMaker()
{
    return std::make_unique<GstFirstPictureMaker>();
}

} // namespace platform::gst
