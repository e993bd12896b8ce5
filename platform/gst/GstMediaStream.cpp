#include "platform/gst/GstMediaStream.h"

#include "platform/FileSystem.h"
#include "platform/gst/GstErrorText.h"
#include "platform/gst/StartPosition.h"

#include <QtCore/QDebug>

namespace platform::gst {

namespace {

// Bounds on every wait, so that a wedged pipeline cannot freeze the window for good. The
// preroll covers a sound server that takes ~2 s to open a stream.
constexpr GstClockTime PrerollBound = 10 * GST_SECOND;
// Starting and stopping take milliseconds; longer only when the sound server hangs, and the
// change then goes on in the background.
constexpr GstClockTime RunBound = 500 * GST_MSECOND;
constexpr GstClockTime StopBound = 250 * GST_MSECOND;
// The open is waited for in slices, events handled between them. A key is so handled within a
// slice, not at once: a held "+" that cancelled each open the moment it came would leave the
// cancelled pipelines settling in the background (above) faster than they go.
constexpr GstClockTime OpenSlice = 50 * GST_MSECOND;

} // namespace

GstMediaStream::GstMediaStream(SoundStream sound, std::shared_ptr<FrameScaler::ResamplerCache> resamplers,
                               std::vector<std::string> leftOut)
    : m_resamplers(std::move(resamplers)), m_leftOut(std::move(leftOut))
{
    m_pipeline = MakePlaybin(sound, m_leftOut);
    if (!m_pipeline)
        Throw(media_error::CreateFailed, StandardText(GST_CORE_ERROR, GST_CORE_ERROR_MISSING_PLUGIN));
    // Sound is added only when an output exists: until then the clip plays silently, timed by
    // the system clock, and no sound is decoded.
    m_sound.emplace(m_pipeline.get());
    m_bus.emplace(m_pipeline.get(), m_wake, sound);
}

GstMediaStream::~GstMediaStream()
{
    // The pipeline may go on streaming while it goes down; the waiting caller is gone.
    m_wake->Disable();
    // The pipeline goes down to NULL, which joins its streaming threads, on a thread pool
    // (StateChange), which holds a reference until then: a clip that interrupts this one need
    // not wait the ~8 ms that takes (stopping the threads, closing the sound stream), nor without
    // end for a sound server that hangs.
    if (m_target != GST_STATE_NULL)
        GoDown();
    m_sound->ReleaseAfter(m_change);
}

void GstMediaStream::ChangeState(GstState state)
{
    m_change = StateChange::Start(m_pipeline.get(), state, std::move(m_change));
    m_target = state;
}

void GstMediaStream::GoDown()
{
    // An open that was cancelled or failed may still have a streaming thread setting up its
    // outputs: its preroll is let end first (TakeDown).
    m_change = TakeDown(m_pipeline.get(), m_state == State::Opening ? Preroll::MayBeUnderWay : Preroll::Ended,
                        std::move(m_change));
    m_target = GST_STATE_NULL;
}

void GstMediaStream::AddVideoStream(const VideoDevice* device, QSize frameSize)
{
    if (!device)
        Throw(media_error::NoVideoDevice, "");
    if (frameSize.isEmpty())
        Throw(media_error::BadFrameSize, "");
    m_video.emplace(m_wake);
    g_object_set(m_pipeline.get(), "video-sink", m_video->Bin(), nullptr);
    m_frames.emplace(frameSize, m_resamplers);
    m_frames->StartAt(m_startAt);
}

void GstMediaStream::AddAudioStream()
{
    m_sound->Add();
}

void GstMediaStream::StartAt(GstClockTime position)
{
    m_startAt = position;
    if (m_frames)
        m_frames->StartAt(position);
}

void GstMediaStream::OpenFile(const std::string& path)
{
    if (!m_video)
        Throw(media_error::NoVideoDevice, "");
    if (m_state != State::Created)
        Throw(media_error::OpenFailed, "");

    // GStreamer never sees anything but a regular file: a FIFO blocks its open() until a
    // writer comes, a device gives endless data.
    if (!IsRegularFile(path))
        FailOpen(media_error::NotRegularFile, StandardText(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_OPEN_READ));

    // The path's bytes, escaped into a URI: no name can be read as anything but a file.
    GError* rawError = nullptr;
    CharPtr uri(gst_filename_to_uri(path.c_str(), &rawError));
    ErrorPtr error(rawError);
    if (!uri)
        FailOpen(media_error::OpenFailed, MediaErrorText(error ? error->message : nullptr));
    g_object_set(m_pipeline.get(), "uri", uri.get(), nullptr);

    m_openStart = g_get_monotonic_time();
    ChangeState(GST_STATE_PAUSED);
    m_state = State::Opening;
}

OpenStatus GstMediaStream::WaitForOpen()
{
    return Open(OpenSlice);
}

OpenStatus GstMediaStream::Open(GstClockTime slice)
{
    if (m_state == State::Opened)
        return OpenStatus::Opened;
    if (m_state != State::Opening)
        Throw(media_error::OpenFailed, "");
    const gint64 opening = g_get_monotonic_time() - m_openStart;
    if (opening >= gint64(GST_TIME_AS_USECONDS(PrerollBound)))
        FailOpen(media_error::OpenTimedOut, StandardText(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_BUSY));
    if (!PrerollDone(slice)) {
        // Taken for a sound server that hangs: even the search for decoders asks the sound
        // output what it takes, and it waits on the server. (A source this slow then plays
        // without sound.)
        if (m_sound->HoldsOpen(opening))
            FailOpen(SoundFailed, StandardText(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_BUSY));
        return OpenStatus::Opening;
    }
    CheckVideo();
    m_sound->ReleaseIfUnused(); // a clip without sound: its connection goes now
    m_state = State::Opened;
    return OpenStatus::Opened;
}

bool GstMediaStream::PrerollDone(GstClockTime slice)
{
    const gint64 sliceEnd = g_get_monotonic_time() + gint64(GST_TIME_AS_USECONDS(slice));
    bool prerolled = false;
    while (!prerolled) {
        const gint64 left = std::max<gint64>(sliceEnd - g_get_monotonic_time(), 0);
        const OpenNews news = m_bus->NextForOpen(GstClockTime(left) * GST_USECOND);
        if (news.kind == OpenNews::Kind::Nothing)
            break;
        switch (news.kind) {
        case OpenNews::Kind::Error:
            if (news.error.replaceableDecoder && m_leftOut.empty()) {
                m_failedDecoder = *news.error.replaceableDecoder;
                FailOpen(DecoderFailed, news.error.text);
            }
            FailOpen(m_sound->Added() && news.error.fromSound ? SoundFailed : media_error::OpenFailed,
                     news.error.text);
        case OpenNews::Kind::Prerolled:
            prerolled = true;
            break;
        case OpenNews::Kind::MissingPlugin:
            m_missingPlugin = true;
            break;
        case OpenNews::Kind::FirstPicture:
            // Shown at once, for the caller to paint, unless the clip starts elsewhere: it
            // shows nothing before it stands there.
            if (!GST_CLOCK_TIME_IS_VALID(m_startAt) && !m_frames->HasFirst()
                && m_frames->ShowFirst(m_video->TakePreroll()))
                return false;
            break;
        case OpenNews::Kind::Nothing:
            break;
        }
    }
    if (!prerolled && !m_seeking) {
        // A change that ended at once posts no ASYNC_DONE; one that failed has posted its error.
        const std::optional<GstStateChangeReturn> result = m_change->Wait(0);
        if (result && *result == GST_STATE_CHANGE_FAILURE) {
            const std::optional<BusError> error = m_bus->TakeError();
            FailOpen(media_error::OpenFailed, error ? error->text : std::string());
        }
        prerolled = result && *result != GST_STATE_CHANGE_ASYNC;
    }
    if (!prerolled)
        return false;
    m_seeking = false;
    return Positioned();
}

bool GstMediaStream::Positioned()
{
    if (!GST_CLOCK_TIME_IS_VALID(m_startAt))
        return true;
    // The landing of the last seek or step: the picture it prerolled on.
    SamplePtr landed = m_seeks > 0 ? m_video->TakePreroll() : nullptr;
    std::optional<StartLanding> landing;
    if (const GstClockTime position = landed ? FramePosition(landed.get(), FrameEdge::Start) : GST_CLOCK_TIME_NONE;
        GST_CLOCK_TIME_IS_VALID(position)) {
        const GstClockTime end = FramePosition(landed.get(), FrameEdge::End);
        landing = StartLanding { position, GST_CLOCK_TIME_IS_VALID(end) ? end - position : 0 };
    }
    const StartMove move = NextStartMove(m_startAt, m_seeks, m_stepped, landing);
    switch (move.kind) {
    case StartMove::Kind::Accept:
        m_frames->KeepFirst(std::move(landed));
        return true;
    case StartMove::Kind::Step:
        m_stepped = true;
        m_seeking = gst_element_send_event(m_pipeline.get(),
                                           gst_event_new_step(GST_FORMAT_BUFFERS, move.frames, 1.0, TRUE, FALSE));
        break;
    case StartMove::Kind::Seek:
        ++m_seeks;
        // A file that cannot seek starts from its beginning.
        m_seeking = gst_element_seek_simple(m_pipeline.get(), GST_FORMAT_TIME,
                                            GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                            gint64(move.position));
        break;
    }
    return !m_seeking;
}

// A file with sound only, or video without a decoder, prerolls without complaint: it is refused
// here, for want of a video stream or of a first frame.
void GstMediaStream::CheckVideo()
{
    gint videoStreams = 0;
    g_object_get(m_pipeline.get(), "n-video", &videoStreams, nullptr);
    if (videoStreams > 0 && !m_frames->HasFirst())
        m_frames->KeepFirst(m_video->TakePreroll());
    if (videoStreams == 0 || !m_frames->HasFirst())
        FailOpen(media_error::NoVideo,
                 m_missingPlugin ? StandardText(GST_CORE_ERROR, GST_CORE_ERROR_MISSING_PLUGIN)
                                 : StandardText(GST_STREAM_ERROR, GST_STREAM_ERROR_CODEC_NOT_FOUND));
}

void GstMediaStream::FailOpen(int32_t code, const std::string& text)
{
    // The threads a failed open started are not left running until the stream is released. An
    // error that comes while outputs are still being set up (the sound branch failing) is the
    // same case as a cancelled open (GoDown).
    GoDown();
    m_sound->ReleaseAfter(m_change);
    m_state = State::Ended;
    Throw(code, text);
}

void GstMediaStream::PrepareVideo()
{
    if (m_state != State::Opened)
        Throw(media_error::NotOpened, "");
    GstVideoInfo info;
    const CapsPtr caps = m_video->Caps();
    if (!caps || !gst_video_info_from_caps(&info, caps.get())
        || (GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_I420
            && GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_I420_10LE))
        Throw(media_error::NotOpened, StandardText(GST_CORE_ERROR, GST_CORE_ERROR_NEGOTIATION));
    m_state = State::Prepared;
}

void GstMediaStream::Run()
{
    if (m_state != State::Prepared)
        Throw(media_error::NotOpened, "");
    ChangeState(GST_STATE_PLAYING);
    // Not done within the bound (a sound server that hangs): the frames then come late, and the
    // caller handles events meanwhile.
    const std::optional<GstStateChangeReturn> result = m_change->Wait(RunBound);
    if (result && *result == GST_STATE_CHANGE_FAILURE) {
        const std::optional<BusError> error = m_bus->TakeError();
        Throw(media_error::RunFailed, error ? error->text : std::string());
    }
    m_state = State::Running;
}

FrameStatus GstMediaStream::Update()
{
    if (m_state != State::Running)
        return FrameStatus::Ended;
    if (const std::optional<BusError> error = m_bus->TakeError()) {
        qWarning("media: %s", error->text.c_str());
        m_soundLost = m_sound->Added() && error->fromSound;
        m_state = State::Ended;
        return FrameStatus::Ended;
    }
    const FrameStatus status = m_frames->Take(*m_video);
    if (status == FrameStatus::Ended)
        m_state = State::Ended;
    return status;
}

void GstMediaStream::Stop()
{
    if (m_target != GST_STATE_NULL) {
        ChangeState(GST_STATE_NULL);
        m_change->Wait(StopBound);
    }
    m_state = State::Ended;
}

} // namespace platform::gst
