#include "platform/GstMediaStream.h"

#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/FrameScaler.h"
#include "platform/GstDecoderChoice.h"
#include "platform/GstFactoryName.h"
#include "platform/GstFalsePcr.h"
#include "platform/GstPacketBatch.h"
#include "platform/GstProgramChoice.h"
#include "platform/GstPtr.h"
#include "platform/GstStateChange.h"
#include "platform/LoopWake.h"
#include "platform/VideoDevice.h"

#include <gst/app/gstappsink.h>
#include <gst/base/gstbasesink.h>
#include <gst/video/video.h>

#include <QtCore/QDebug>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

namespace {

// playbin's GstPlayFlags (the enum is not in a public header).
constexpr guint PlayVideo = 0x1;
constexpr guint PlayAudio = 0x2;
constexpr guint PlayNativeAudio = 0x20;
constexpr guint PlayNativeVideo = 0x40; // our own converter in the video sink, no second one

// Bounds on every wait, so that a wedged pipeline cannot freeze the window for good. The
// preroll covers a sound server that takes ~2 s to open a stream.
constexpr GstClockTime PrerollBound = 10 * GST_SECOND;
constexpr GstClockTime FrameBound = 8 * GST_SECOND;
// The sound output's probe takes 14-32 ms; a server that has not answered in a second is
// taken for none.
constexpr GstClockTime ProbeBound = GST_SECOND;
// Starting and stopping take milliseconds; longer only when the sound server hangs, and the
// change then goes on in the background.
constexpr GstClockTime RunBound = 500 * GST_MSECOND;
constexpr GstClockTime StopBound = 250 * GST_MSECOND;
// A preroll with sound that has not ended after this long is taken to hang on the sound
// server (a new stream prerolls within a second, ~2 s with a slow server).
constexpr gint64 SoundHoldBoundUs = 3 * G_USEC_PER_SEC;
// How long a pipeline that goes down while it opens may go on setting up its outputs in the
// background before it is taken down all the same.
constexpr GstClockTime SettleBound = 3 * GST_SECOND;
// The open is waited for in slices, events handled between them. A key is so handled within a
// slice, not at once: a held "+" that cancelled each open the moment it came would leave the
// cancelled pipelines settling in the background (above) faster than they go.
constexpr GstClockTime OpenSlice = 50 * GST_MSECOND;
// A frame later than this is dropped (and the decoder told to skip), so after a stall the
// picture catches up with the clock instead of arriving in a burst.
constexpr gint64 MaxLateness = 20 * GST_MSECOND;
// A clip that starts past its beginning is sought twice at most; a landing this close past the
// start is taken as it is.
constexpr int MaxSeeks = 2;
constexpr GstClockTime SeekTolerance = 50 * GST_MSECOND;

std::string StandardText(GQuark domain, gint code)
{
    gst::CharPtr text(gst_error_get_message(domain, code));
    return MediaErrorText(text.get());
}

// True for the caps of a sound stream.
bool IsSoundCaps(const GstCaps* caps)
{
    return caps && !gst_caps_is_any(caps) && gst_caps_get_size(caps) > 0
        && g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), "audio/");
}

gboolean TakesSound(GstElement*, GstPad* pad, gpointer found)
{
    gst::CapsPtr caps(gst_pad_get_current_caps(pad));
    if (!caps)
        caps.reset(gst_pad_get_pad_template_caps(pad));
    if (IsSoundCaps(caps.get()))
        *static_cast<bool*>(found) = true;
    return TRUE;
}

// True when source (an error's sender) or a bin around it takes in sound: a parser, decoder
// or converter of the sound stream, or the sound output. Called from streaming threads too,
// while bins may be taken apart: each parent is held while it is looked at.
bool InSoundPath(GstObject* source, GstElement* pipeline)
{
    for (gst::ObjectPtr<GstObject> object = gst::AddRef(source);
         object && object.get() != GST_OBJECT(pipeline);
         object.reset(gst_object_get_parent(object.get()))) {
        bool found = false;
        if (GST_IS_ELEMENT(object.get()))
            gst_element_foreach_sink_pad(GST_ELEMENT(object.get()), TakesSound, &found);
        if (found)
            return true;
    }
    return false;
}

// playbin's part that sets up the outputs (the sinks, the stream synchronizer): null when the
// pipeline has none (yet).
gst::ElementPtr Outputs(GstElement* pipeline)
{
    return gst::ElementPtr(gst_bin_get_by_name(GST_BIN(pipeline), "playsink"));
}

// Run by the bus's sync handler, in the thread that posts. A sound branch that fails (no
// frames in it, a decoder error) still sends the end of its stream on after the error, and
// playbin then sets up an output for it. A sound output that never gets a format fails in turn
// ("wrong format"), and that failure keeps the outputs' part from going down cleanly: it lets
// go of the stream synchronizer's pads only on its way down from PAUSED, which its failed
// change never reaches, so they stay alive for good. So at the sound branch's error, before
// its end of stream moves on, the outputs are told to set up no sound.
void SetUpNoSoundAfterSoundError(GstMessage* message, GstElement* pipeline)
{
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR
        || !InSoundPath(GST_MESSAGE_SRC(message), pipeline))
        return;
    if (gst::ElementPtr outputs = Outputs(pipeline)) {
        guint flags = 0;
        g_object_get(outputs.get(), "flags", &flags, nullptr);
        g_object_set(outputs.get(), "flags", flags & ~(PlayAudio | PlayNativeAudio), nullptr);
    }
}

// A probe on the sound server's sink: what it takes is answered from its pad template's decoded
// sound, the sample formats the server takes in any rate and channel count (it converts them
// for the device).
// Asked itself, the sink first has the server try a stream of each format, ~18 ms of each open
// with PipeWire before a decoder is even chosen; that only finds out whether the device takes
// compressed sound as it is, which the viewer never sends it (it decodes all sound).
GstPadProbeReturn AnswerFromTemplate(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    GstQuery* query = GST_PAD_PROBE_INFO_QUERY(info);
    auto* takes = static_cast<GstCaps*>(data);
    if (GST_QUERY_TYPE(query) == GST_QUERY_CAPS) {
        GstCaps* filter = nullptr;
        gst_query_parse_caps(query, &filter);
        gst::CapsPtr result(filter ? gst_caps_intersect_full(filter, takes, GST_CAPS_INTERSECT_FIRST)
                                   : gst_caps_ref(takes));
        gst_query_set_caps_result(query, result.get());
    } else if (GST_QUERY_TYPE(query) == GST_QUERY_ACCEPT_CAPS) {
        GstCaps* offered = nullptr;
        gst_query_parse_accept_caps(query, &offered);
        gst_query_set_accept_caps_result(query, offered && gst_caps_is_subset(offered, takes));
    } else {
        return GST_PAD_PROBE_OK;
    }
    return GST_PAD_PROBE_HANDLED;
}

void AnswerWhatItTakes(GstElement* soundSink)
{
    gst::PadPtr pad(gst_element_get_static_pad(soundSink, "sink"));
    if (!pad)
        return;
    gst::CapsPtr raw(gst_caps_new_empty_simple("audio/x-raw"));
    gst::CapsPtr all(gst_pad_get_pad_template_caps(pad.get()));
    GstCaps* takes = gst_caps_intersect(all.get(), raw.get()); // the probe's, freed with it
    gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM, AnswerFromTemplate, takes,
                      [](gpointer caps) { gst_caps_unref(static_cast<GstCaps*>(caps)); });
}

[[noreturn]] void Throw(int32_t code, const std::string& text)
{
    throw EOleSysError(code, text);
}

// The open failed because of its sound stream. Never leaves the layer: the file is then opened
// again without sound (SoundOptionalStream).
constexpr int32_t SoundFailed = media_error::Base + 0x40;
// The open failed because a decoder erred before its first output while another could take
// its stream. Never leaves the layer either: the file is opened again without that decoder.
constexpr int32_t DecoderFailed = media_error::Base + 0x41;

enum class SoundStream { Decoded, Ignored };

// decodebin's "autoplug-continue" for a stream whose sound is ignored: the sound stream is
// neither parsed nor decoded (playbin decodes every stream, whatever its flags say), so sound
// that cannot be decoded cannot fail the clip.
gboolean ContinueUnlessSound(GstElement*, GstPad*, GstCaps* caps, gpointer)
{
    return !IsSoundCaps(caps);
}

// playbin's "element-setup" for a stream whose sound is ignored.
void LeaveSoundUndecoded(GstElement*, GstElement* element, gpointer)
{
    if (gst::MadeBy(element, "decodebin"))
        g_signal_connect(element, "autoplug-continue", G_CALLBACK(ContinueUnlessSound), nullptr);
}

// Between frames the UI thread waits in its event loop, where a key press ends the wait as
// soon as a frame does: the streaming threads wake it for every sample, the end of the stream
// and an error.
using SharedWake = std::shared_ptr<LoopWake>;

void DeleteWake(gpointer wake) { delete static_cast<SharedWake*>(wake); }

GstFlowReturn WakeOnSample(GstAppSink*, gpointer wake)
{
    (*static_cast<SharedWake*>(wake))->Wake();
    return GST_FLOW_OK;
}

void WakeOnEos(GstAppSink*, gpointer wake) { (*static_cast<SharedWake*>(wake))->Wake(); }

// The name of the message the video sink posts when its first picture has come.
constexpr char FirstPicture[] = "reelmond-first-picture";

// The video sink's preroll: the open's wait on the bus ends for it, so that the first picture
// is shown while the sound output still prerolls (~10 ms more).
GstFlowReturn AnnouncePreroll(GstAppSink* sink, gpointer wake)
{
    gst_element_post_message(GST_ELEMENT(sink), gst_message_new_application(
                                                    GST_OBJECT(sink), gst_structure_new_empty(FirstPicture)));
    return WakeOnSample(sink, wake);
}

// What the bus's sync handler needs, owned by the bus: whom to wake for an error (which ends a
// playing clip) and for the end of a preroll (a clip that resumes without sound while the
// caller waits between frames), and which pipeline's outputs to tell when its sound branch
// fails.
struct BusSync {
    SharedWake wake;
    GstElement* soundPipeline; // when it decodes sound (it outlives every post on its bus)
};

void DeleteBusSync(gpointer sync) { delete static_cast<BusSync*>(sync); }

// The bus's sync handler, in the thread that posts.
GstBusSyncReply OnBusMessage(GstBus*, GstMessage* message, gpointer data)
{
    const BusSync& sync = *static_cast<const BusSync*>(data);
    if (sync.soundPipeline)
        SetUpNoSoundAfterSoundError(message, sync.soundPipeline);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR
        || GST_MESSAGE_TYPE(message) == GST_MESSAGE_ASYNC_DONE)
        sync.wake->Wake();
    return GST_BUS_PASS;
}

class GstMediaStream final : public MediaStream {
public:
    // resamplers: shared with the other streams of the process, for a quicker first frame.
    // leftOut: decoders not to plug (they failed on this clip before).
    GstMediaStream(SoundStream sound, std::shared_ptr<FrameScaler::ResamplerCache> resamplers,
                   std::vector<std::string> leftOut = { });
    ~GstMediaStream() override;

    GstMediaStream(const GstMediaStream&) = delete;
    GstMediaStream& operator=(const GstMediaStream&) = delete;

    void AddVideoStream(const VideoDevice* device, QSize frameSize) override;
    void AddAudioStream() override;
    void OpenFile(const std::string& path) override;
    OpenStatus WaitForOpen() override { return Open(OpenSlice); }
    // As WaitForOpen, without waiting: for an open that goes on between frames.
    OpenStatus PollOpen() { return Open(0); }
    void PrepareVideo() override;
    void Run() override;
    FrameStatus Update() override;
    QImage CurrentFrame() const override { return m_frame; }
    void Stop() override;

    // The clip is to start at position (stream time) rather than at its beginning: called
    // before OpenFile. The open then ends once it has prerolled there.
    void StartAt(GstClockTime position) { m_startAt = position; }
    // After a DecoderFailed open: the decoder that failed.
    const std::string& FailedDecoder() const { return m_failedDecoder; }
    // True once the clip has ended because its sound failed while it played (the sound
    // server dropped the stream, a sound decoder error): the picture could go on without it.
    bool SoundLost() const { return m_soundLost; }
    // Where the clip would go on after the current frame (stream time); none before a frame.
    GstClockTime NextFramePosition() const { return m_nextPosition; }

private:
    enum class State { Created, Opening, Opened, Prepared, Running, Ended };

    // The pipeline's state changes, on a thread pool, one after the other.
    void ChangeState(GstState state);
    OpenStatus Open(GstClockTime slice);
    // Takes the open's messages for up to slice (at least those already there): true once it
    // has prerolled where it is to start.
    bool PrerollDone(GstClockTime slice);
    // Once prerolled: true when the clip stands where it is to start (StartAt), else moves it
    // there (a seek, a step) and gives false.
    bool Positioned();
    // The video sink's first picture while the rest still prerolls: true when it became the
    // current frame.
    bool TakeFirstPicture();
    // An error while opening: SoundFailed when it came from the sound stream, else OpenFailed.
    [[noreturn]] void OpenError(GstMessage* message);
    void CheckVideo();
    [[noreturn]] void FailOpen(int32_t code, const std::string& text);
    // Drains the bus; true when it held an error (its text then in m_error, and whether it
    // came from the sound stream in m_soundLost).
    bool BusHasError();
    std::string PopErrorText();
    // Brings down the sound output kept from the probe unless the pipeline took it in.
    void ReleaseUnusedAudioSink();
    // The sample's picture becomes the current frame; false when it gives none.
    bool TakeFrame(const gst::SamplePtr& sample);
    // The stream time where the sample's picture starts (or ends); none when it has no time.
    GstClockTime FramePosition(GstSample* sample, bool end) const;
    // True for a frame that ends before the start asked for (StartAt), which is passed over.
    bool BeforeStart(const gst::SamplePtr& sample) const;
    QImage StretchFrame(const gst::SamplePtr& sample);

    const SharedWake m_wake = std::make_shared<LoopWake>();
    gst::ElementPtr m_pipeline;
    gst::BusPtr m_bus;
    gst::ElementPtr m_appsink;
    gst::ElementPtr m_audioSink;
    std::shared_ptr<gst::StateChange> m_change;      // the pipeline's latest
    GstState m_target = GST_STATE_NULL;              // what it was asked for last
    std::shared_ptr<gst::StateChange> m_audioChange; // m_audioSink's latest
    bool m_audioReleased = false;
    bool m_sound = false;                            // the sound stream is played
    gint64 m_openStart = 0;                          // monotonic time
    std::shared_ptr<FrameScaler::ResamplerCache> m_resamplers;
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
    GstClockTime m_startAt = GST_CLOCK_TIME_NONE; // a start past the beginning
    int m_seeks = 0;                                 // seeks made for it
    bool m_stepped = false;                          // stepped forward to it
    bool m_seeking = false;                          // one is under way
    bool m_soundLost = false;
    GstClockTime m_nextPosition = GST_CLOCK_TIME_NONE;
    const std::vector<std::string> m_leftOut;
    std::string m_failedDecoder;
};

// playbin's "element-setup". Its video chain queues three decoded frames before our sink, which
// holds one more: one there still lets the decoder work while a frame waits for its time, and
// spares two frames of memory (1.2 MB at SD).
void ShortenVideoQueue(GstElement*, GstElement* element, gpointer)
{
    if (gst::MadeBy(element, "queue") && g_strcmp0(GST_OBJECT_NAME(element), "vqueue") == 0)
        g_object_set(element, "max-size-buffers", 1, nullptr);
}

// A sound decoder hands on each coded frame's sound by itself (24 ms of MP2, 32 ms of AC-3):
// every buffer wakes the sound queue's thread and the sound server connection's. Gathered to
// 100 ms, the same sound costs a sixth fewer thread switches of the whole clip. The sound
// output holds 200 ms; the timestamps stay exact.
constexpr gint64 SoundGathering = 100 * GST_MSECOND;

void GatherDecodedSound(GstElement*, GstElement* element, gpointer)
{
    // Known once the first one exists; looked up each time, as elements come before it.
    const GType audioDecoder = g_type_from_name("GstAudioDecoder");
    if (audioDecoder && g_type_is_a(G_OBJECT_TYPE(element), audioDecoder))
        g_object_set(element, "min-latency", SoundGathering, nullptr);
}

// libmpeg2 shows a stream's last pictures only once it has seen the sequence end code, which
// the demuxers do not pass on (and many files lack): without it mpeg2dec drops the clip's last
// two frames. At the end of the stream the code is given to it before the end itself, when the
// last picture came whole: a clip cut short would show its torn last picture instead.
struct BufferUnref {
    void operator()(GstBuffer* buffer) const { gst_buffer_unref(buffer); }
};
struct LastPicture {
    std::unique_ptr<GstBuffer, BufferUnref> buffer; // the decoder's latest input: one picture
};

// True when picture (a coded picture) holds a slice of each macroblock row of a frame of
// height lines: the rows are numbered in the slice start codes (0x01 to 0xaf).
bool PictureWhole(GstBuffer* picture, int height)
{
    GstMapInfo map { };
    if (!gst_buffer_map(picture, &map, GST_MAP_READ))
        return false;
    int lastRow = 0;
    for (gsize at = 0; at + 3 < map.size; ++at) {
        if (map.data[at] == 0 && map.data[at + 1] == 0 && map.data[at + 2] == 1) {
            const guint8 code = map.data[at + 3];
            if (code == 0x00) // a picture start: its own rows count
                lastRow = 0;
            else if (code <= 0xaf)
                lastRow = std::max(lastRow, int(code));
        }
    }
    gst_buffer_unmap(picture, &map);
    const int rows = std::min((height + 15) / 16, 0xaf);
    return lastRow >= rows;
}

GstPadProbeReturn EndSequenceAtEos(GstPad* pad, GstPadProbeInfo* info, gpointer data)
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
        gst::CapsPtr caps(gst_pad_get_current_caps(pad));
        if (caps && gst_structure_get_int(gst_caps_get_structure(caps.get(), 0), "height", &height)
            && PictureWhole(last.buffer.get(), height)) {
            static constexpr guint8 SequenceEndCode[] = { 0x00, 0x00, 0x01, 0xb7 };
            gst_pad_chain(pad, gst_buffer_new_memdup(SequenceEndCode, sizeof SequenceEndCode));
        }
        last.buffer.reset();
    }
    return GST_PAD_PROBE_OK;
}

// playbin's "element-setup" for the MPEG-2 decoders of libmpeg2.
void EndSequenceForMpeg2dec(GstElement*, GstElement* element, gpointer)
{
    if (!gst::MadeBy(element, "mpeg2dec"))
        return;
    gst::PadPtr sink(gst_element_get_static_pad(element, "sink"));
    if (sink)
        gst_pad_add_probe(
            sink.get(),
            GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM
                            | GST_PAD_PROBE_TYPE_EVENT_FLUSH),
            EndSequenceAtEos, new LastPicture,
            [](gpointer data) { delete static_cast<LastPicture*>(data); });
}

GstMediaStream::GstMediaStream(SoundStream sound, std::shared_ptr<FrameScaler::ResamplerCache> resamplers,
                               std::vector<std::string> leftOut)
    : m_resamplers(std::move(resamplers)), m_leftOut(std::move(leftOut))
{
    m_pipeline = gst::SinkFloating(gst_element_factory_make("playbin", nullptr));
    if (!m_pipeline)
        Throw(media_error::CreateFailed, StandardText(GST_CORE_ERROR, GST_CORE_ERROR_MISSING_PLUGIN));
    // Sound is added only when an output exists: without the flag the clip plays silently,
    // timed by the system clock, and no sound is decoded.
    g_object_set(m_pipeline.get(), "flags", PlayVideo | PlayNativeVideo, nullptr);
    // Even without the flag, playbin asks a sound output what it takes while it chooses
    // decoders, and without one set it makes the desktop's own, which connects to the sound
    // server: one that hangs held the open to its bound. An output that needs no server answers
    // instead (anything: the sound is then left undecoded); AddAudioStream puts the real one.
    if (auto silent = gst::SinkFloating(gst_element_factory_make("fakesink", nullptr)))
        g_object_set(m_pipeline.get(), "audio-sink", silent.get(), nullptr);
    g_signal_connect(m_pipeline.get(), "element-setup", G_CALLBACK(ShortenVideoQueue), nullptr);
    g_signal_connect(m_pipeline.get(), "element-setup", G_CALLBACK(GatherDecodedSound), nullptr);
    g_signal_connect(m_pipeline.get(), "element-setup", G_CALLBACK(EndSequenceForMpeg2dec), nullptr);
    gst::JoinPicturePackets(m_pipeline.get());
    gst::DropFalsePcrs(m_pipeline.get());
    if (sound == SoundStream::Ignored)
        g_signal_connect(m_pipeline.get(), "element-setup", G_CALLBACK(LeaveSoundUndecoded), nullptr);
    m_bus.reset(gst_element_get_bus(m_pipeline.get()));
    // Left in place to the end: the bus may outlive this object, and its data with it.
    auto* sync = new BusSync { m_wake, sound == SoundStream::Decoded ? m_pipeline.get() : nullptr };
    gst_bus_set_sync_handler(m_bus.get(), OnBusMessage, sync, DeleteBusSync);
}

GstMediaStream::~GstMediaStream()
{
    // The pipeline may go on streaming while it goes down; the waiting caller is gone.
    m_wake->Disable();
    // The pipeline goes down to NULL, which joins its streaming threads, on a thread
    // pool (StateChange), which holds a reference until then: a clip that interrupts this one need
    // not wait the ~8 ms that takes (stopping the threads, closing the sound stream), nor
    // without end for a sound server that hangs.
    // playbin taken down while a streaming thread still sets up its outputs (an open that was
    // cancelled) can leave streamsynchronizer pads and a sound output alive for good: the
    // preroll is let end first, within a bound.
    if (m_state == State::Opening && m_change)
        m_change = gst::StateChange::Settle(m_pipeline.get(), SettleBound, std::move(m_change));
    if (m_target != GST_STATE_NULL)
        ChangeState(GST_STATE_NULL);
    ReleaseUnusedAudioSink();
}

void GstMediaStream::ChangeState(GstState state)
{
    m_change = gst::StateChange::Start(m_pipeline.get(), state, std::move(m_change));
    m_target = state;
}

void GstMediaStream::ReleaseUnusedAudioSink()
{
    // One inside the pipeline goes down with it; one left outside (a clip without sound, an
    // open that failed first) must not be disposed in READY. Before the preroll has ended, a
    // streaming thread may still be taking it into the pipeline and starting it: a change of
    // its own then would race that one, so it waits for the pipeline's change to NULL, after
    // which it is NULL at the latest.
    if (!m_audioSink || m_audioReleased)
        return;
    if (m_target == GST_STATE_NULL) {
        m_audioChange = gst::StateChange::Start(m_audioSink.get(), GST_STATE_NULL,
                                                m_change ? m_change : std::move(m_audioChange));
    } else if (m_state == State::Opening && !GST_OBJECT_PARENT(m_audioSink.get())) {
        // Prerolled (called from WaitForOpen only then): the pipeline has placed its outputs.
        m_audioChange = gst::StateChange::Start(m_audioSink.get(), GST_STATE_NULL,
                                                std::move(m_audioChange));
    } else {
        return;
    }
    m_audioReleased = true;
}

// Decoders allocate their pictures with the alignment the allocation query asks for (mpeg2dec
// at least 16 bytes): asked for the stretch's, a picture whose rows are whole vectors long (HD's
// 1920 and 960) is read in place instead of copied (3 MB a frame).
GstPadProbeReturn AskForAlignedPictures(GstPad*, GstPadProbeInfo* info, gpointer)
{
    GstQuery* query = GST_PAD_PROBE_INFO_QUERY(info);
    if (GST_QUERY_TYPE(query) != GST_QUERY_ALLOCATION)
        return GST_PAD_PROBE_OK;
    constexpr gsize Mask = FrameScaler::Alignment - 1;
    GstAllocationParams params;
    gst_allocation_params_init(&params);
    if (gst_query_get_n_allocation_params(query) == 0) {
        params.align = Mask;
        gst_query_add_allocation_param(query, nullptr, &params);
        return GST_PAD_PROBE_OK;
    }
    GstAllocator* allocator = nullptr;
    gst_query_parse_nth_allocation_param(query, 0, &allocator, &params);
    const gst::ObjectPtr<GstAllocator> held(allocator);
    params.align |= Mask;
    gst_query_set_nth_allocation_param(query, 0, allocator, &params);
    return GST_PAD_PROBE_OK;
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
    GstAppSinkCallbacks callbacks { };
    callbacks.eos = WakeOnEos;
    callbacks.new_preroll = AnnouncePreroll;
    callbacks.new_sample = WakeOnSample;
    gst_app_sink_set_callbacks(sink, &callbacks, new SharedWake(m_wake), DeleteWake);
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
    gst::PadPtr appsinkPad(gst_element_get_static_pad(appsink.get(), "sink"));
    gst_pad_add_probe(appsinkPad.get(), GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM, AskForAlignedPictures,
                      nullptr, nullptr);
    gst::PadPtr target(gst_element_get_static_pad(first, "sink"));
    if (!gst_element_add_pad(bin.get(), gst_ghost_pad_new("sink", target.get())))
        Throw(media_error::MissingElement, StandardText(GST_CORE_ERROR, GST_CORE_ERROR_PAD));

    g_object_set(m_pipeline.get(), "video-sink", bin.get(), nullptr);
    gst::SteerDecoders(m_pipeline.get(), m_leftOut);
    m_appsink = std::move(appsink);
    m_scaler.emplace(frameSize, m_resamplers);
}

void GstMediaStream::AddAudioStream()
{
    // autoaudiosink opens the first sink that works and falls back to a fakesink, with only a
    // warning, when none does. Probing it here tells "no output" apart before anything plays.
    auto probe = gst::SinkFloating(gst_element_factory_make("autoaudiosink", nullptr));
    if (!probe)
        Throw(media_error::NoAudioOutput, StandardText(GST_CORE_ERROR, GST_CORE_ERROR_MISSING_PLUGIN));
    // READY connects to the sound server, which may not answer at all.
    auto ready = gst::StateChange::Start(probe.get(), GST_STATE_READY, nullptr);
    const std::optional<GstStateChangeReturn> result = ready->Wait(ProbeBound);
    bool usable = false;
    if (result && *result != GST_STATE_CHANGE_FAILURE) {
        gst::ObjectPtr<GObject> child(
            gst_child_proxy_get_child_by_index(GST_CHILD_PROXY(probe.get()), 0));
        if (child && GST_IS_ELEMENT(child.get())) {
            const char* name = gst::FactoryName(GST_ELEMENT(child.get()));
            usable = name && g_strcmp0(name, "fakesink") != 0;
            if (g_strcmp0(name, "pulsesink") == 0)
                AnswerWhatItTakes(GST_ELEMENT(child.get()));
        }
    }
    if (!usable) {
        // Never disposed in READY; after a READY that may still come.
        gst::StateChange::Start(probe.get(), GST_STATE_NULL, std::move(ready));
        Throw(media_error::NoAudioOutput, StandardText(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_OPEN_WRITE));
    }
    // Left in READY, connected to the sound server: the pipeline takes it on from there
    // instead of connecting a second time (ReleaseUnusedAudioSink when it never does).
    m_audioSink.reset(GST_ELEMENT(gst_object_ref(probe.get())));
    m_audioChange = std::move(ready);
    m_sound = true;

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
    gst::ChooseProgramme(m_pipeline.get(), path);

    m_openStart = g_get_monotonic_time();
    ChangeState(GST_STATE_PAUSED);
    m_state = State::Opening;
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
        if (m_sound && opening >= SoundHoldBoundUs)
            FailOpen(SoundFailed, StandardText(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_BUSY));
        return OpenStatus::Opening;
    }
    CheckVideo();
    ReleaseUnusedAudioSink(); // a clip without sound: its connection goes now
    m_state = State::Opened;
    return OpenStatus::Opened;
}

bool GstMediaStream::PrerollDone(GstClockTime slice)
{
    const auto wanted = static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_ASYNC_DONE
                                                    | GST_MESSAGE_ELEMENT | GST_MESSAGE_APPLICATION);
    const gint64 sliceEnd = g_get_monotonic_time() + gint64(GST_TIME_AS_USECONDS(slice));
    bool prerolled = false;
    for (gint64 left = gint64(GST_TIME_AS_USECONDS(slice)); !prerolled;
         left = sliceEnd - g_get_monotonic_time()) {
        gst::MessagePtr message(
            gst_bus_timed_pop_filtered(m_bus.get(), std::max<gint64>(left, 0) * GST_USECOND, wanted));
        if (!message)
            break;
        switch (GST_MESSAGE_TYPE(message.get())) {
        case GST_MESSAGE_ERROR:
            OpenError(message.get());
        case GST_MESSAGE_ASYNC_DONE:
            prerolled = GST_MESSAGE_SRC(message.get()) == GST_OBJECT(m_pipeline.get());
            break;
        case GST_MESSAGE_ELEMENT:
            if (gst_message_has_name(message.get(), "missing-plugin"))
                m_missingPlugin = true;
            break;
        case GST_MESSAGE_APPLICATION:
            if (gst_message_has_name(message.get(), FirstPicture) && TakeFirstPicture())
                return false; // for the caller to show it
            break;
        default:
            break;
        }
    }
    if (!prerolled && !m_seeking) {
        // A change that ended at once posts no ASYNC_DONE; one that failed has posted its error.
        const std::optional<GstStateChangeReturn> result = m_change->Wait(0);
        if (result && *result == GST_STATE_CHANGE_FAILURE)
            FailOpen(media_error::OpenFailed, PopErrorText());
        prerolled = result && *result != GST_STATE_CHANGE_ASYNC;
    }
    if (!prerolled)
        return false;
    m_seeking = false;
    return Positioned();
}

bool GstMediaStream::TakeFirstPicture()
{
    // A clip that starts elsewhere shows nothing before it stands there.
    if (m_preroll || GST_CLOCK_TIME_IS_VALID(m_startAt))
        return false;
    m_preroll.reset(gst_app_sink_try_pull_preroll(GST_APP_SINK(m_appsink.get()), 0));
    m_prerollShown = m_preroll && TakeFrame(m_preroll);
    return m_prerollShown;
}

bool GstMediaStream::Positioned()
{
    if (!GST_CLOCK_TIME_IS_VALID(m_startAt))
        return true;
    // Prerolled at the beginning: sought where it is to start. The program stream demuxer
    // seeks by the system clock reference, which runs ahead of the pictures' times by the
    // decoder's buffer, so it lands late (0.9 s on a clip of ffmpeg's): a landing past the
    // start is sought once more that much earlier, and one before it stepped forward to it.
    GstClockTime target = m_startAt;
    if (m_seeks > 0) {
        m_preroll.reset(gst_app_sink_try_pull_preroll(GST_APP_SINK(m_appsink.get()), 0));
        const GstClockTime position = m_preroll ? FramePosition(m_preroll.get(), false) : GST_CLOCK_TIME_NONE;
        if (!GST_CLOCK_TIME_IS_VALID(position) || m_stepped)
            return true;
        if (position + SeekTolerance < m_startAt) {
            // A flushing step over the frames in between (the one shown counts as the first),
            // which then take no time once the clip runs.
            m_stepped = true;
            const GstClockTime frame = FramePosition(m_preroll.get(), true) - position;
            const guint64 frames = frame > 0 ? (m_startAt - position) / frame : 0;
            if (frames < 2)
                return true;
            m_preroll.reset();
            m_seeking = gst_element_send_event(
                m_pipeline.get(), gst_event_new_step(GST_FORMAT_BUFFERS, frames - 1, 1.0, TRUE, FALSE));
            return !m_seeking;
        }
        if (position <= m_startAt + SeekTolerance || m_seeks == MaxSeeks)
            return true;
        target = position - m_startAt < m_startAt ? m_startAt - (position - m_startAt) : 0;
    }
    ++m_seeks;
    m_preroll.reset();
    // A file that cannot seek starts from its beginning.
    m_seeking = gst_element_seek_simple(m_pipeline.get(), GST_FORMAT_TIME,
                                        GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                        gint64(target));
    return !m_seeking;
}

GstClockTime GstMediaStream::FramePosition(GstSample* sample, bool end) const
{
    const GstBuffer* buffer = gst_sample_get_buffer(sample);
    const GstSegment* segment = gst_sample_get_segment(sample);
    if (!buffer || !segment || segment->format != GST_FORMAT_TIME || !GST_BUFFER_PTS_IS_VALID(buffer))
        return GST_CLOCK_TIME_NONE;
    GstClockTime time = GST_BUFFER_PTS(buffer);
    if (end && GST_BUFFER_DURATION_IS_VALID(buffer))
        time += GST_BUFFER_DURATION(buffer);
    else if (end && GST_VIDEO_INFO_FPS_N(&m_videoInfo) > 0)
        time += gst_util_uint64_scale_int(GST_SECOND, GST_VIDEO_INFO_FPS_D(&m_videoInfo),
                                          GST_VIDEO_INFO_FPS_N(&m_videoInfo));
    return gst_segment_to_stream_time(segment, GST_FORMAT_TIME, time);
}

bool GstMediaStream::BeforeStart(const gst::SamplePtr& sample) const
{
    if (!GST_CLOCK_TIME_IS_VALID(m_startAt))
        return false;
    const GstClockTime end = FramePosition(sample.get(), true);
    return GST_CLOCK_TIME_IS_VALID(end) && end <= m_startAt;
}

void GstMediaStream::OpenError(GstMessage* message)
{
    GError* rawError = nullptr;
    gst_message_parse_error(message, &rawError, nullptr);
    gst::ErrorPtr error(rawError);
    const std::string text = MediaErrorText(error ? error->message : nullptr);
    // Once per clip: with a decoder left out already, the next one's failure is the clip's.
    std::optional<std::string> decoder;
    if (m_leftOut.empty())
        decoder = gst::ReplaceableDecoder(message, m_leftOut);
    if (decoder) {
        m_failedDecoder = std::move(*decoder);
        FailOpen(DecoderFailed, text);
    }
    const bool sound = m_sound && InSoundPath(GST_MESSAGE_SRC(message), m_pipeline.get());
    FailOpen(sound ? SoundFailed : media_error::OpenFailed, text);
}


// A file with sound only, or video without a decoder, prerolls without complaint: it is
// refused here, for want of a video stream or of a first frame.
void GstMediaStream::CheckVideo()
{
    gint videoStreams = 0;
    g_object_get(m_pipeline.get(), "n-video", &videoStreams, nullptr);
    if (videoStreams == 0)
        m_preroll.reset();
    else if (!m_preroll) // not yet taken to see where a seek landed
        m_preroll.reset(gst_app_sink_try_pull_preroll(GST_APP_SINK(m_appsink.get()), 0));
    if (!m_preroll)
        FailOpen(media_error::NoVideo,
            m_missingPlugin ? StandardText(GST_CORE_ERROR, GST_CORE_ERROR_MISSING_PLUGIN)
                            : StandardText(GST_STREAM_ERROR, GST_STREAM_ERROR_CODEC_NOT_FOUND));
}

void GstMediaStream::FailOpen(int32_t code, const std::string& text)
{
    // The threads a failed open started are not left running until the stream is released.
    // An error that comes while outputs are still being set up (the sound branch failing) is
    // the same case as a cancelled open: the preroll is let end first, within a bound.
    if (m_state == State::Opening && m_change)
        m_change = gst::StateChange::Settle(m_pipeline.get(), SettleBound, std::move(m_change));
    ChangeState(GST_STATE_NULL);
    ReleaseUnusedAudioSink();
    m_state = State::Ended;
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
    ChangeState(GST_STATE_PLAYING);
    // Not done within the bound (a sound server that hangs): the frames then come late, and
    // the caller handles events meanwhile.
    const std::optional<GstStateChangeReturn> result = m_change->Wait(RunBound);
    if (result && *result == GST_STATE_CHANGE_FAILURE)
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
        if (!BeforeStart(m_preroll) && TakeFrame(m_preroll))
            return FrameStatus::NewFrame;
    }
    auto* sink = GST_APP_SINK(m_appsink.get());
    if (gst::SamplePtr sample { gst_app_sink_try_pull_sample(sink, 0) }) {
        const bool again = m_preroll
            && gst_sample_get_buffer(sample.get()) == gst_sample_get_buffer(m_preroll.get());
        m_preroll.reset();
        if (again || BeforeStart(sample)) {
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
    m_nextPosition = FramePosition(sample.get(), true);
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
        m_soundLost = m_sound && InSoundPath(GST_MESSAGE_SRC(message.get()), m_pipeline.get());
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
    if (m_target != GST_STATE_NULL) {
        ChangeState(GST_STATE_NULL);
        m_change->Wait(StopBound);
    }
    m_state = State::Ended;
}

// The stream the factory makes: sound that cannot be played costs the sound, not the clip. When
// the open fails because of the sound stream (no frames in it, a decoder error, an output that
// does not answer), a new pipeline opens the file again without sound; the first one goes down
// in the background, however long that takes. When the sound fails while the clip plays (the
// sound server drops the stream, a decoder error), the picture goes on the same way from the
// frame after the current one, which stays shown meanwhile.
class SoundOptionalStream final : public MediaStream {
public:
    explicit SoundOptionalStream(std::shared_ptr<FrameScaler::ResamplerCache> resamplers)
        : m_resamplers(std::move(resamplers)),
          m_stream(std::make_unique<GstMediaStream>(SoundStream::Decoded, m_resamplers))
    {
    }

    void AddVideoStream(const VideoDevice* device, QSize frameSize) override
    {
        m_device = device;
        m_frameSize = frameSize;
        m_stream->AddVideoStream(device, frameSize);
    }
    void AddAudioStream() override
    {
        m_withSound = true;
        m_stream->AddAudioStream();
    }
    void OpenFile(const std::string& path) override
    {
        m_path = path;
        m_stream->OpenFile(path);
    }
    OpenStatus WaitForOpen() override
    {
        try {
            return m_stream->WaitForOpen();
        } catch (const EOleSysError& error) {
            if (error.ErrorCode() == DecoderFailed) {
                // Once: the next candidate's failure is the clip's.
                qWarning("media: %s failed on the clip, which opens again without it: %s",
                         m_stream->FailedDecoder().c_str(), error.Message().c_str());
                m_leftOut.push_back(m_stream->FailedDecoder());
                OpenWithNextDecoder();
                return OpenStatus::Opening;
            }
            if (error.ErrorCode() != SoundFailed)
                throw;
            qWarning("media: the clip plays without sound: %s", error.Message().c_str());
        }
        OpenWithoutSound(GST_CLOCK_TIME_NONE);
        return OpenStatus::Opening;
    }
    void PrepareVideo() override { m_stream->PrepareVideo(); }
    void Run() override { m_stream->Run(); }
    FrameStatus Update() override
    {
        if (m_resuming)
            return Resume();
        const FrameStatus status = m_stream->Update();
        if (status != FrameStatus::Ended || !m_stream->SoundLost())
            return status;
        qWarning("media: the clip goes on without sound");
        m_shown = m_stream->CurrentFrame();
        const GstClockTime position = m_stream->NextFramePosition();
        try {
            OpenWithoutSound(position);
        } catch (const EOleSysError& error) {
            qWarning("media: %s", error.Message().c_str());
            return FrameStatus::Ended;
        }
        m_resuming = true;
        return FrameStatus::Late;
    }
    QImage CurrentFrame() const override
    {
        QImage frame = m_stream->CurrentFrame();
        return frame.isNull() ? m_shown : frame;
    }
    void Stop() override { m_stream->Stop(); }

private:
    // A new pipeline that opens the file as before, without the decoders left out; its sound
    // output, if it cannot be had again, is done without.
    void OpenWithNextDecoder()
    {
        m_stream = std::make_unique<GstMediaStream>(SoundStream::Decoded, m_resamplers, m_leftOut);
        m_stream->AddVideoStream(m_device, m_frameSize);
        if (m_withSound) {
            try {
                m_stream->AddAudioStream();
            } catch (const EOleSysError& error) {
                qWarning("media: %s", error.Message().c_str());
            }
        }
        m_stream->OpenFile(m_path);
    }

    // A new pipeline that opens the file without sound, from position (stream time) when valid.
    void OpenWithoutSound(GstClockTime position)
    {
        m_stream = std::make_unique<GstMediaStream>(SoundStream::Ignored, m_resamplers, m_leftOut);
        m_stream->AddVideoStream(m_device, m_frameSize);
        m_stream->StartAt(position);
        m_stream->OpenFile(m_path);
    }

    // The open of a clip that goes on without sound, a step each time the caller asks for a
    // frame; a failure ends the clip, its last frame still shown.
    FrameStatus Resume()
    {
        try {
            if (m_stream->PollOpen() == OpenStatus::Opening)
                return FrameStatus::Late;
            m_stream->PrepareVideo();
            m_stream->Run();
        } catch (const EOleSysError& error) {
            qWarning("media: %s", error.Message().c_str());
            m_resuming = false;
            return FrameStatus::Ended;
        }
        m_resuming = false;
        return m_stream->Update();
    }

    std::shared_ptr<FrameScaler::ResamplerCache> m_resamplers;
    std::unique_ptr<GstMediaStream> m_stream;
    bool m_resuming = false;
    QImage m_shown; // the frame shown when the sound failed
    const VideoDevice* m_device = nullptr;
    QSize m_frameSize;
    std::string m_path;
    bool m_withSound = false;
    std::vector<std::string> m_leftOut; // decoders that failed on the clip (one at most)
};

class GstMediaStreamFactory final : public MediaStreamFactory {
public:
    std::unique_ptr<MediaStream> Create() override
    {
        if (!gst_is_initialized())
            Throw(media_error::NotInitialised, "");
        return std::make_unique<SoundOptionalStream>(m_resamplers);
    }

private:
    const std::shared_ptr<FrameScaler::ResamplerCache> m_resamplers
        = std::make_shared<FrameScaler::ResamplerCache>();
};

} // namespace

std::unique_ptr<MediaStreamFactory> CreateGstMediaStreamFactory()
{
    return std::make_unique<GstMediaStreamFactory>();
}

} // namespace platform
