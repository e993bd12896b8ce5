#include "platform/GstMediaStream.h"

#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/FrameScaler.h"
#include "platform/GstDecoderChoice.h"
#include "platform/GstPtr.h"
#include "platform/VideoDevice.h"

#include <gst/app/gstappsink.h>
#include <gst/base/gstbasesink.h>
#include <gst/video/video.h>

#include <QtCore/QDebug>

#include <optional>

namespace platform {

namespace {

// playbin's GstPlayFlags (the enum is not in a public header).
constexpr guint PlayVideo = 0x1;
constexpr guint PlayAudio = 0x2;
constexpr guint PlayNativeVideo = 0x40; // our own converter in the video sink, no second one

// Bounds on every wait, so that a wedged pipeline cannot freeze the window for good. The
// preroll covers a sound server that takes ~2 s to open a stream.
constexpr GstClockTime PrerollBound = 10 * GST_SECOND;
constexpr GstClockTime FrameBound = 8 * GST_SECOND;
// Pulls wait in slices, the bus is checked between them: a pipeline that failed never sends
// end of stream, and a plain pull would block forever.
constexpr GstClockTime PullSlice = 50 * GST_MSECOND;
// A frame later than this is dropped (and the decoder told to skip), so after a stall the
// picture catches up with the clock instead of arriving in a burst.
constexpr gint64 MaxLateness = 20 * GST_MSECOND;

std::string StandardText(GQuark domain, gint code)
{
    gst::CharPtr text(gst_error_get_message(domain, code));
    return MediaErrorText(text.get());
}

void StopPipeline(GstElement* pipeline, gpointer)
{
    gst_element_set_state(pipeline, GST_STATE_NULL);
}

[[noreturn]] void Throw(int32_t code, const std::string& text)
{
    throw EOleSysError(code, text);
}

class GstMediaStream final : public MediaStream {
public:
    GstMediaStream();
    ~GstMediaStream() override;

    GstMediaStream(const GstMediaStream&) = delete;
    GstMediaStream& operator=(const GstMediaStream&) = delete;

    void AddVideoStream(const VideoDevice* device, QSize frameSize) override;
    void AddAudioStream() override;
    void OpenFile(const std::string& path) override;
    void PrepareVideo() override;
    void Run() override;
    FrameStatus Update() override;
    QImage CurrentFrame() const override { return m_frame; }
    void Stop() override;

private:
    enum class State { Created, Opened, Prepared, Running, Ended };

    void WaitForPreroll();
    void CheckVideo();
    [[noreturn]] void FailOpen(int32_t code, const std::string& text);
    // Drains the bus; true when it held an error (its text then in m_error).
    bool BusHasError();
    std::string PopErrorText();
    // Brings down the sound output kept from the probe unless the pipeline took it in.
    void ReleaseUnusedAudioSink();
    // The sample's picture becomes the current frame; false when it gives none.
    bool TakeFrame(const gst::SamplePtr& sample);
    QImage StretchFrame(const gst::SamplePtr& sample);

    gst::ElementPtr m_pipeline;
    gst::BusPtr m_bus;
    gst::ElementPtr m_appsink;
    gst::ElementPtr m_audioSink;
    std::optional<FrameScaler> m_scaler; // made once the area's size is known
    GstVideoInfo m_videoInfo { };
    gst::CapsPtr m_videoCaps; // the caps m_videoInfo was read from
    State m_state = State::Created;
    gint64 m_lateSince = 0; // monotonic time of the first Late in a row; 0 when a frame came
    bool m_missingPlugin = false;
    std::string m_error;
    QImage m_frame;
    // The first frame, from the preroll; kept until the clock brings it, to know it again.
    gst::SamplePtr m_preroll;
    bool m_prerollShown = false;
};

// playbin's "element-setup". Its video chain queues three decoded frames before our sink, which
// holds one more: one there still lets the decoder work while a frame waits for its time, and
// spares two frames of memory (1.2 MB at SD).
void ShortenVideoQueue(GstElement*, GstElement* element, gpointer)
{
    GstElementFactory* factory = gst_element_get_factory(element);
    if (factory && g_strcmp0(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)), "queue") == 0
        && g_strcmp0(GST_OBJECT_NAME(element), "vqueue") == 0)
        g_object_set(element, "max-size-buffers", 1, nullptr);
}

GstMediaStream::GstMediaStream()
{
    m_pipeline = gst::SinkFloating(gst_element_factory_make("playbin", nullptr));
    if (!m_pipeline)
        Throw(media_error::CreateFailed, StandardText(GST_CORE_ERROR, GST_CORE_ERROR_MISSING_PLUGIN));
    // Sound is added only when an output exists: without the flag the clip plays silently,
    // timed by the system clock, and no sound is decoded.
    g_object_set(m_pipeline.get(), "flags", PlayVideo | PlayNativeVideo, nullptr);
    g_signal_connect(m_pipeline.get(), "element-setup", G_CALLBACK(ShortenVideoQueue), nullptr);
    m_bus.reset(gst_element_get_bus(m_pipeline.get()));
}

GstMediaStream::~GstMediaStream()
{
    // The pipeline goes down to NULL, which joins its streaming threads, on GStreamer's own
    // thread pool, which holds a reference until then: a clip that interrupts this one need
    // not wait the ~8 ms that takes (stopping the threads, closing the sound stream).
    gst_element_call_async(m_pipeline.get(), StopPipeline, nullptr, nullptr);
    ReleaseUnusedAudioSink();
}

void GstMediaStream::ReleaseUnusedAudioSink()
{
    // One inside the pipeline goes down with it; one left outside (a clip without sound, an
    // open that failed first) must not be disposed in READY.
    if (m_audioSink && !GST_OBJECT_PARENT(m_audioSink.get()))
        gst_element_set_state(m_audioSink.get(), GST_STATE_NULL);
}

void GstMediaStream::AddVideoStream(const VideoDevice* device, QSize frameSize)
{
    if (!device)
        Throw(media_error::NoVideoDevice, "");
    if (frameSize.isEmpty())
        Throw(media_error::BadFrameSize, "");

    // The decoder's pictures come as they are, in planar YUV, and are stretched over the whole
    // area (never letterboxed) and converted to the window's byte order (FrameScaler).
    // videoconvert only acts for a decoder with another format. deinterlace acts only on
    // pictures marked interlaced (caps, or each buffer's flags in a mixed stream): one frame
    // per frame (fields "top"), as faithful on a still as its default of one per field at
    // half the frames to stretch; without the element the picture still plays, combed.
    auto bin = gst::SinkFloating(gst_bin_new("video-out"));
    auto deinterlace = gst::SinkFloating(gst_element_factory_make("deinterlace", nullptr));
    auto convert = gst::SinkFloating(gst_element_factory_make("videoconvert", nullptr));
    auto appsink = gst::SinkFloating(gst_element_factory_make("appsink", nullptr));
    if (!bin || !convert || !appsink)
        Throw(media_error::MissingElement, StandardText(GST_CORE_ERROR, GST_CORE_ERROR_MISSING_PLUGIN));

    gst::CapsPtr caps(gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", nullptr));
    auto* sink = GST_APP_SINK(appsink.get());
    gst_app_sink_set_caps(sink, caps.get());
    // One frame queued: a paused pipeline must not decode ahead (an unlimited queue filled
    // gigabytes), and with drop off it waits instead of decoding to its end.
    gst_app_sink_set_max_buffers(sink, 1);
    gst_app_sink_set_drop(sink, FALSE);
    gst_app_sink_set_emit_signals(sink, FALSE);
    gst_base_sink_set_sync(GST_BASE_SINK(sink), TRUE);
    gst_base_sink_set_last_sample_enabled(GST_BASE_SINK(sink), FALSE);
    gst_base_sink_set_max_lateness(GST_BASE_SINK(sink), MaxLateness);
    gst_base_sink_set_qos_enabled(GST_BASE_SINK(sink), TRUE);

    gst_bin_add_many(GST_BIN(bin.get()), convert.get(), appsink.get(), nullptr);
    GstElement* first = convert.get();
    if (deinterlace) {
        gst_util_set_object_arg(G_OBJECT(deinterlace.get()), "fields", "top");
        gst_bin_add(GST_BIN(bin.get()), deinterlace.get());
        first = deinterlace.get();
    }
    if ((deinterlace && !gst_element_link(deinterlace.get(), convert.get()))
        || !gst_element_link(convert.get(), appsink.get()))
        Throw(media_error::MissingElement, StandardText(GST_CORE_ERROR, GST_CORE_ERROR_NEGOTIATION));
    gst::PadPtr target(gst_element_get_static_pad(first, "sink"));
    if (!gst_element_add_pad(bin.get(), gst_ghost_pad_new("sink", target.get())))
        Throw(media_error::MissingElement, StandardText(GST_CORE_ERROR, GST_CORE_ERROR_PAD));

    g_object_set(m_pipeline.get(), "video-sink", bin.get(), nullptr);
    gst::SteerDecoders(m_pipeline.get());
    m_appsink = std::move(appsink);
    m_scaler.emplace(frameSize);
}

void GstMediaStream::AddAudioStream()
{
    // autoaudiosink opens the first sink that works and falls back to a fakesink, with only a
    // warning, when none does. Probing it here tells "no output" apart before anything plays.
    auto probe = gst::SinkFloating(gst_element_factory_make("autoaudiosink", nullptr));
    if (!probe)
        Throw(media_error::NoAudioOutput, StandardText(GST_CORE_ERROR, GST_CORE_ERROR_MISSING_PLUGIN));
    bool usable = false;
    if (gst_element_set_state(probe.get(), GST_STATE_READY) != GST_STATE_CHANGE_FAILURE) {
        gst::ObjectPtr<GObject> child(
            gst_child_proxy_get_child_by_index(GST_CHILD_PROXY(probe.get()), 0));
        if (child && GST_IS_ELEMENT(child.get())) {
            GstElementFactory* factory = gst_element_get_factory(GST_ELEMENT(child.get()));
            usable = factory
                && g_strcmp0(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)), "fakesink") != 0;
        }
    }
    if (!usable) {
        gst_element_set_state(probe.get(), GST_STATE_NULL); // never disposed in READY
        Throw(media_error::NoAudioOutput, StandardText(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_OPEN_WRITE));
    }
    // Left in READY, connected to the sound server: the pipeline takes it on from there
    // instead of connecting a second time (ReleaseUnusedAudioSink when it never does).
    m_audioSink.reset(GST_ELEMENT(gst_object_ref(probe.get())));

    guint flags = 0;
    g_object_get(m_pipeline.get(), "flags", &flags, nullptr);
    g_object_set(m_pipeline.get(), "audio-sink", probe.get(), "flags", flags | PlayAudio, nullptr);
}

void GstMediaStream::OpenFile(const std::string& path)
{
    if (!m_appsink)
        Throw(media_error::NoVideoDevice, "");
    if (m_state != State::Created)
        Throw(media_error::OpenFailed, "");

    // GStreamer never sees anything but a regular file: a FIFO blocks its open() until a
    // writer comes, a device gives endless data.
    if (!IsRegularFile(path))
        FailOpen(media_error::NotRegularFile,
                 StandardText(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_OPEN_READ));

    // The path's bytes, escaped into a URI: no name can be read as anything but a file.
    GError* rawError = nullptr;
    gst::CharPtr uri(gst_filename_to_uri(path.c_str(), &rawError));
    gst::ErrorPtr error(rawError);
    if (!uri)
        FailOpen(media_error::OpenFailed, MediaErrorText(error ? error->message : nullptr));
    g_object_set(m_pipeline.get(), "uri", uri.get(), nullptr);

    WaitForPreroll();
    CheckVideo();
    ReleaseUnusedAudioSink(); // a clip without sound: its connection goes now
    m_state = State::Opened;
}

void GstMediaStream::WaitForPreroll()
{
    const GstStateChangeReturn change = gst_element_set_state(m_pipeline.get(), GST_STATE_PAUSED);
    if (change == GST_STATE_CHANGE_FAILURE)
        FailOpen(media_error::OpenFailed, PopErrorText());
    if (change != GST_STATE_CHANGE_ASYNC)
        return;

    const gint64 deadline = g_get_monotonic_time() + GST_TIME_AS_USECONDS(PrerollBound);
    const auto wanted = static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_ASYNC_DONE
                                                    | GST_MESSAGE_ELEMENT);
    for (;;) {
        const gint64 left = deadline - g_get_monotonic_time();
        if (left <= 0)
            FailOpen(media_error::OpenTimedOut,
                     StandardText(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_BUSY));
        gst::MessagePtr message(gst_bus_timed_pop_filtered(m_bus.get(), left * GST_USECOND, wanted));
        if (!message)
            continue;
        switch (GST_MESSAGE_TYPE(message.get())) {
        case GST_MESSAGE_ERROR: {
            GError* rawError = nullptr;
            gst_message_parse_error(message.get(), &rawError, nullptr);
            gst::ErrorPtr error(rawError);
            FailOpen(media_error::OpenFailed, MediaErrorText(error ? error->message : nullptr));
        }
        case GST_MESSAGE_ASYNC_DONE:
            if (GST_MESSAGE_SRC(message.get()) == GST_OBJECT(m_pipeline.get()))
                return;
            break;
        case GST_MESSAGE_ELEMENT:
            if (gst_message_has_name(message.get(), "missing-plugin"))
                m_missingPlugin = true;
            break;
        default:
            break;
        }
    }
}

// A file with sound only, or video without a decoder, prerolls without complaint: it is
// refused here, for want of a video stream or of a first frame.
void GstMediaStream::CheckVideo()
{
    gint videoStreams = 0;
    g_object_get(m_pipeline.get(), "n-video", &videoStreams, nullptr);
    gst::SamplePtr preroll;
    if (videoStreams > 0)
        preroll.reset(gst_app_sink_try_pull_preroll(GST_APP_SINK(m_appsink.get()), 0));
    m_preroll = std::move(preroll);
    if (!m_preroll)
        FailOpen(media_error::NoVideo,
            m_missingPlugin ? StandardText(GST_CORE_ERROR, GST_CORE_ERROR_MISSING_PLUGIN)
                            : StandardText(GST_STREAM_ERROR, GST_STREAM_ERROR_CODEC_NOT_FOUND));
}

void GstMediaStream::FailOpen(int32_t code, const std::string& text)
{
    // The threads a failed open started are not left running until the stream is released.
    gst_element_set_state(m_pipeline.get(), GST_STATE_NULL);
    ReleaseUnusedAudioSink();
    Throw(code, text);
}

void GstMediaStream::PrepareVideo()
{
    if (m_state != State::Opened)
        Throw(media_error::NotOpened, "");
    gst::PadPtr pad(gst_element_get_static_pad(m_appsink.get(), "sink"));
    gst::CapsPtr caps(gst_pad_get_current_caps(pad.get()));
    if (!caps || !gst_video_info_from_caps(&m_videoInfo, caps.get())
        || GST_VIDEO_INFO_FORMAT(&m_videoInfo) != GST_VIDEO_FORMAT_I420)
        Throw(media_error::NotOpened, StandardText(GST_CORE_ERROR, GST_CORE_ERROR_NEGOTIATION));
    m_videoCaps = std::move(caps);
    m_state = State::Prepared;
}

void GstMediaStream::Run()
{
    if (m_state != State::Prepared)
        Throw(media_error::NotOpened, "");
    if (gst_element_set_state(m_pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        Throw(media_error::RunFailed, PopErrorText());
    m_state = State::Running;
}

FrameStatus GstMediaStream::Update()
{
    if (m_state != State::Running)
        return FrameStatus::Ended;
    if (BusHasError()) {
        qWarning("media: %s", m_error.c_str());
        m_state = State::Ended;
        return FrameStatus::Ended;
    }
    // The first frame is shown as soon as it is decoded, without waiting for the clock to
    // start and the sound's latency to pass: the frame after a "+" comes that much sooner.
    // When the clock reaches it, the same buffer comes once more and is passed over.
    if (m_preroll && !m_prerollShown) {
        m_prerollShown = true;
        if (TakeFrame(m_preroll))
            return FrameStatus::NewFrame;
    }
    auto* sink = GST_APP_SINK(m_appsink.get());
    if (gst::SamplePtr sample { gst_app_sink_try_pull_sample(sink, PullSlice) }) {
        const bool again = m_preroll
            && gst_sample_get_buffer(sample.get()) == gst_sample_get_buffer(m_preroll.get());
        m_preroll.reset();
        if (again) {
            m_lateSince = 0;
            return FrameStatus::Late;
        }
        if (TakeFrame(sample))
            return FrameStatus::NewFrame;
    } else if (!gst_app_sink_is_eos(sink)) {
        const gint64 now = g_get_monotonic_time();
        if (m_lateSince == 0)
            m_lateSince = now;
        if (now - m_lateSince < gint64(GST_TIME_AS_USECONDS(FrameBound)))
            return FrameStatus::Late;
    }
    m_state = State::Ended;
    return FrameStatus::Ended;
}

bool GstMediaStream::TakeFrame(const gst::SamplePtr& sample)
{
    QImage frame = StretchFrame(sample);
    if (frame.isNull())
        return false;
    m_frame = std::move(frame);
    m_lateSince = 0;
    return true;
}

QImage GstMediaStream::StretchFrame(const gst::SamplePtr& sample)
{
    GstCaps* caps = gst_sample_get_caps(sample.get());
    GstBuffer* buffer = gst_sample_get_buffer(sample.get());
    if (!caps || !buffer)
        return { };
    if (caps != m_videoCaps.get()) {
        if (!gst_video_info_from_caps(&m_videoInfo, caps))
            return { };
        m_videoCaps.reset(gst_caps_ref(caps));
    }
    // Mapped with the buffer's own plane offsets and strides (its video meta).
    GstVideoFrame frame { };
    if (!gst_video_frame_map(&frame, &m_videoInfo, buffer, GST_MAP_READ))
        return { };
    QImage image = m_scaler->Scale(frame);
    gst_video_frame_unmap(&frame);
    return image;
}

bool GstMediaStream::BusHasError()
{
    while (gst::MessagePtr message { gst_bus_pop(m_bus.get()) }) {
        if (GST_MESSAGE_TYPE(message.get()) != GST_MESSAGE_ERROR)
            continue;
        GError* rawError = nullptr;
        gst_message_parse_error(message.get(), &rawError, nullptr);
        gst::ErrorPtr error(rawError);
        m_error = MediaErrorText(error ? error->message : nullptr);
        return true;
    }
    return false;
}

std::string GstMediaStream::PopErrorText()
{
    m_error.clear();
    BusHasError();
    return m_error;
}

void GstMediaStream::Stop()
{
    gst_element_set_state(m_pipeline.get(), GST_STATE_NULL);
    m_state = State::Ended;
}

class GstMediaStreamFactory final : public MediaStreamFactory {
public:
    std::unique_ptr<MediaStream> Create() override
    {
        if (!gst_is_initialized())
            Throw(media_error::NotInitialised, "");
        return std::make_unique<GstMediaStream>();
    }
};

} // namespace

std::unique_ptr<MediaStreamFactory> CreateGstMediaStreamFactory()
{
    return std::make_unique<GstMediaStreamFactory>();
}

} // namespace platform
