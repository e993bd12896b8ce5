#include "platform/gst/PlaybinSetup.h"

#include "platform/gst/AdtsAsMpegAudio.h"
#include "platform/gst/DeinterlaceQos.h"
#include "platform/gst/DeinterlaceTimes.h"
#include "platform/gst/GstDecoderChoice.h"
#include "platform/gst/GstFactoryName.h"
#include "platform/gst/FalsePcr.h"
#include "platform/gst/GstPacketBatch.h"
#include "platform/gst/GstStreamTypeFind.h"
#include "platform/gst/Mpeg2SequenceEnd.h"
#include "platform/gst/ProgramChoice.h"
#include "platform/gst/SoundOutput.h"
#include "platform/gst/UnstampedPictures.h"
#include "platform/gst/VideoOutput.h"

#include <algorithm>

namespace platform::gst {

namespace {

GST_DEBUG_CATEGORY_STATIC(changes);

// The queue of playbin's video chain holds three decoded frames before our sink, which holds
// one more: one there still lets the decoder work while a frame waits for its time, and spares
// two frames of memory (1.2 MB at SD). It is known by what it feeds: our video output.
void OnQueueLinked(GstPad* source, GstPad* peer, gpointer)
{
    ObjectPtr<GstObject> feeds(gst_pad_get_parent(peer));
    if (feeds && GST_IS_BIN(feeds.get()) && g_strcmp0(GST_OBJECT_NAME(feeds.get()), VideoOutput::BinName) == 0) {
        ObjectPtr<GstObject> queue(gst_pad_get_parent(source));
        GST_CAT_DEBUG_OBJECT(changes, queue.get(), "feeds the video output: one frame");
        g_object_set(queue.get(), "max-size-buffers", 1, nullptr);
    }
}

void ShortenVideoQueue(GstElement* queue)
{
    PadPtr source(gst_element_get_static_pad(queue, "src"));
    if (!source)
        return;
    // playsink builds its chains before it adds them, so its queue comes linked already.
    if (PadPtr peer { gst_pad_get_peer(source.get()) })
        OnQueueLinked(source.get(), peer.get(), nullptr);
    else
        g_signal_connect(source.get(), "linked", G_CALLBACK(OnQueueLinked), nullptr);
}

// A sound decoder hands on each coded frame's sound by itself (24 ms of MP2, 32 ms of AC-3):
// every buffer wakes the sound queue's thread and the sound server connection's. Gathered to
// 100 ms, the same sound costs a sixth fewer thread switches of the whole clip. The sound
// output holds 200 ms; the time stamps stay exact.
void GatherDecodedSound(GstElement* decoder)
{
    constexpr gint64 Gathering = 100 * GST_MSECOND;
    g_object_set(decoder, "min-latency", Gathering, nullptr);
}

gboolean ContinueUnlessSound(GstElement*, GstPad*, GstCaps* caps, gpointer)
{
    return !SoundOutput::IsSoundCaps(caps);
}

void LeaveSoundUndecoded(GstElement* decodebin)
{
    g_signal_connect(decodebin, "autoplug-continue", G_CALLBACK(ContinueUnlessSound), nullptr);
}

// The outputs' part of playbin (the sinks, the stream synchronizer) is told to set up no sound.
void SetUpNoSound(GstElement* playbin)
{
    GstIterator* children = gst_bin_iterate_elements(GST_BIN(playbin));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(children, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        if (MadeBy(element, "playsink")) {
            guint flags = 0;
            g_object_get(element, "flags", &flags, nullptr);
            g_object_set(element, "flags", flags & ~(play_flag::Audio | play_flag::NativeAudio), nullptr);
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(children);
}

// A preparing pipeline's streaming threads: the pool set on it, or none (GStreamer's own).
constexpr char ThreadsKey[] = "reelmond-streaming-threads";

void TakeThreadFromPool(GstElement* playbin, GstMessage* created)
{
    auto* pool = static_cast<GstTaskPool*>(g_object_get_data(G_OBJECT(playbin), ThreadsKey));
    const GValue* object = gst_message_get_stream_status_object(created);
    if (pool && object && G_VALUE_HOLDS_OBJECT(object) && GST_IS_TASK(g_value_get_object(object)))
        gst_task_set_pool(GST_TASK(g_value_get_object(object)), pool);
}

// How long a pipeline that goes down while it opens may go on setting up its outputs in the
// background before it is taken down all the same.
constexpr GstClockTime SettleBound = 3 * GST_SECOND;

void LetPrerollEnd(GstElement* pipeline)
{
    gst_element_get_state(pipeline, nullptr, nullptr, SettleBound);
}

void FindMpegStreamsFirst(GstElement*) { RegisterMpegStreamTypeFind(); }

// libav's video decoders start a frame thread per core (15 here, 16 at most), each with a
// picture in flight beside the ones referred to, and frame threading holds the first picture
// back a frame per thread. A broadcast HD stream decodes at a quarter of one core: a few threads
// keep up with its hardest pictures on a busy machine, and hold a few pictures instead of 15.
constexpr gint DecodeThreads = 4;

void SetDecodeThreads(GstElement* decoder, gint threads)
{
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(decoder), "max-threads"))
        g_object_set(decoder, "max-threads", threads, nullptr);
}

void LimitDecodeThreads(GstElement* decoder)
{
    SetDecodeThreads(decoder, std::min(gint(g_get_num_processors()), DecodeThreads));
}

void DecodeOnOneThread(GstElement* decoder) { SetDecodeThreads(decoder, 1); }

enum class When {
    Started,           // once per process, after gst_init (no element)
    Created,           // once, on the new playbin itself
    Made,              // playbin makes the element (its "element-setup": any depth, before it runs)
    OutputMade,        // our video or sound output makes the element, before playbin takes it
    ThreadCreated,     // a task of the pipeline is about to get its thread (STREAM_STATUS CREATE,
                       // in the bus's sync handler; the element: the pipeline)
    SoundBranchFailed, // the sound branch posted an error (the element: playbin)
    GoingDown,         // the pipeline goes down while its preroll may still be under way, on the
                       // state-change pool, before its change to NULL
};

enum class Clips {
    All,
    SoundIgnored, // only a playbin that neither parses nor decodes sound (SoundStream::Ignored)
    Preparing,    // only a preparing pipeline (a neighbour's first picture: its threads from a pool)
};

constexpr char Measured[] = "1.22.0"; // the GStreamer of Debian 12

struct ElementChange {
    constexpr ElementChange(When moment, const char* name, void (*elementChange)(GstElement*), Clips forClips,
                            const char* reason, const char* fault, const char* version)
        : when(moment), element(name), change(elementChange), clips(forClips), why(reason),
          upstreamFault(fault), measured(version)
    {
    }
    // A change made at a bus message (the moment's): given the pipeline and the message.
    constexpr ElementChange(When moment, const char* name, void (*messageChange)(GstElement*, GstMessage*),
                            Clips forClips, const char* reason, const char* fault, const char* version)
        : when(moment), element(name), onMessage(messageChange), clips(forClips), why(reason),
          upstreamFault(fault), measured(version)
    {
    }

    When when;
    const char* element; // a factory's name, or a type's (GstAudioDecoder: every sound decoder)
    void (*change)(GstElement*) = nullptr;
    void (*onMessage)(GstElement*, GstMessage*) = nullptr;
    Clips clips;
    const char* why;
    const char* upstreamFault; // the function in GStreamer and its fault; null for a choice
    const char* measured;      // the GStreamer version the fault and the figures were measured on
};

// Every change the viewer makes to GStreamer: to playbin, the elements it and our outputs make,
// their timing, the registry, and (through the streaming threads) the C library's arenas.
constexpr ElementChange ElementChanges[] = {
    { When::Started, nullptr, FindMpegStreamsFirst, Clips::All,
      "an MPEG-2 program stream or MPEG transport stream is known from its first bytes "
      "(GstStreamTypeFind), ahead of every other finder: ~27 ms of each open of a file whose "
      "name says nothing (.bin)",
      "typefind (gst_type_find_helper_get_range) tries one finder after another by rank when "
      "the extension gives no hint", Measured },
    { When::Made, "decodebin", SteerDecoders, Clips::All,
      "the decoder for each stream by what it can decode (GstDecoderChoice, autoplug-sort): "
      "openh264dec never gets interlaced H.264, libde265dec never HEVC of more than 8 bits; "
      "mpeg2dec and mpg123audiodec first for their formats; none that failed on the clip before",
      "openh264dec refuses field-coded H.264 after accepting its caps; libde265dec's 10-bit "
      "path corrupts the heap; decodebin tries another decoder only when linking fails", Measured },
    { When::Made, "GstVideoDecoder", NoteFirstOutput, Clips::All,
      "whether a decoder gave output: one that errs before it is replaced by the next "
      "candidate, the clip opened again once (GstDecoderChoice)",
      "decodebin (analyze_new_pad) tries another decoder only when linking fails", Measured },
    { When::Made, "GstAudioDecoder", NoteFirstOutput, Clips::All,
      "as for video decoders", "decodebin (analyze_new_pad) tries another decoder only when "
      "linking fails", Measured },
    { When::Made, "tsdemux", ChooseProgramme, Clips::All,
      "a multiplex plays its first programme, in the PAT's order, that has a picture, with its "
      "own sound, when the first PMT in the file is a radio's, data's or teletext's: the tables "
      "are read from the buffers on their way in, tsdemux told before it reads each (ProgramChoice)",
      "tsdemux (gst_ts_demux_program_started) demuxes the first programme whose PMT it parses "
      "(program-number -1), and takes one only at its first PMT", Measured },
    { When::Made, "tsdemux", DropFalsePcrs, Clips::All,
      "a PCR that neither follows the one before it nor fits the PTS of the streams around it "
      "(damage) is replaced by where the clock stands by the bytes sent (FalsePcr); the check "
      "starts anew at a flush, a segment and bytes that do not follow the last (tsdemux's scan "
      "of the file's end, a seek)",
      "mpegtspacketizer starts a new time base at any PCR jump and the clip stands still; "
      "ignore-pcr breaks real jumps; a gap without PCR counts as 0.5 s", Measured },
    { When::Made, "tsdemux", TellAdtsFromMpegAudio, Clips::All,
      "a stream given MPEG audio's caps (types 0x03, 0x04) whose first payload, read from the file "
      "as its pad is added, starts with an ADTS header (layer bits 00, which MPEG audio never has) "
      "gets AAC's caps: a broadcast capture that carries its AAC so plays with its sound "
      "(AdtsAsMpegAudio)",
      "tsdemux (create_pad_for_stream) gives a stream the caps of its PMT stream type "
      "without looking at the payload; mpegaudioparse finds no frame in ADTS and the decoder errs "
      "at the end of the stream", Measured },
    { When::Made, "queue", ShortenVideoQueue, Clips::All,
      "the queue before our video output holds one decoded frame instead of three: the decoder "
      "still works ahead, 1.2 MB less at SD",
      "playsink's video queue size is not a property of playbin", Measured },
    { When::Made, "GstFFMpegVidDec", LimitDecodeThreads, Clips::All,
      "libav's video decoders run at most 4 threads instead of one per core: each frame thread "
      "holds a picture (3 MB at HD) and delays the first picture by a frame (H.264 1080i: 274 -> "
      "123 MB anonymous)",
      nullptr, Measured },
    { When::Made, "GstFFMpegVidDec", DecodeOnOneThread, Clips::Preparing,
      "a preparing pipeline wants one picture: its libav decoder runs one thread, which decodes "
      "it at once and holds only the pictures it refers to",
      nullptr, Measured },
    { When::Made, "GstAudioDecoder", GatherDecodedSound, Clips::All,
      "sound decoders hand on 100 ms per buffer instead of one coded frame: a sixth fewer thread "
      "switches of the whole clip", nullptr, Measured },
    { When::Made, "mpegpsdemux", JoinPicturePackets, Clips::All,
      "picture packets that continue a picture are joined (no copy) before decodebin's queue: "
      "the demuxer was woken for each 2 KB packet the decoder took out (~1,850 a second at HD)",
      "mpegpsdemux pushes every pack of a picture as a buffer of its own", Measured },
    { When::Made, "mpegvideoparse", StampPicturesByTheirOrder, Clips::All,
      "a picture without a time stamp (a program stream stamps only the first picture that starts "
      "in each 2 KB pack) gets the time its temporal reference shows it at (UnstampedPictures): "
      "DVD-style streams show every frame instead of holding one 120 ms and never showing two",
      "mpegvideoparse passes a picture on without a PTS; GstVideoDecoder's guess from the times "
      "it holds is off for reordered pictures (\"decreasing timestamp\"), and the frames after it "
      "come too late to be shown", Measured },
    { When::Made, "mpeg2dec", EndSequenceAtEos, Clips::All,
      "a sequence end code at the end of the stream, when the last picture came whole: the "
      "clip's last two frames are shown",
      "mpeg2dec does not drain libmpeg2 at the end of the stream, and the demuxers do not pass "
      "the sequence end code on", Measured },
    { When::Made, "decodebin", LeaveSoundUndecoded, Clips::SoundIgnored,
      "a clip that goes on without sound neither parses nor decodes its sound stream, so sound "
      "that cannot be decoded cannot fail it",
      "playbin decodes every stream whatever its flags say", Measured },
    { When::OutputMade, "deinterlace", KeepDeinterlaceTimes, Clips::All,
      "the deinterlaced pictures' times set from the fields given, at a start, a flush and the "
      "end, its repeats dropped (DeinterlaceTimes): the start stood still for two fields, the "
      "last picture but one never showed",
      "deinterlace (gst_deinterlace_push_history and its drain) stamps each picture with the "
      "field at its latency position, not the one it was made from", Measured },
    { When::OutputMade, "deinterlace", PassQosPastDeinterlace, Clips::All,
      "the sink's quality messages go past the deinterlacer to the decoder (DeinterlaceQos): "
      "under load a 50i clip lost 26 of its 500 fields",
      "deinterlace (gst_deinterlace_src_event's QoS) skips the next fields after any late "
      "picture, 0.15 ms late already", Measured },
    { When::OutputMade, "appsink", VideoOutput::AnswerAllocation, Clips::All,
      "the sink's allocation answer: pictures aligned for the stretch, video and crop meta, and "
      "their memory from a PictureAllocator, which keeps four freed blocks and maps them from the "
      "kernel: 28,400 page faults instead of 14,000 in 8 s of HD",
      "GstVideoDecoder (gst_video_decoder_finish_frame) copies every reference picture mpeg2dec "
      "still holds into new memory of its allocator, per frame", Measured },
    { When::OutputMade, "pulsesink", SoundOutput::AnswerFromTemplate, Clips::All,
      "what the sound server's sink takes is answered from its template's decoded formats: "
      "~18 ms of each open with PipeWire",
      "pulsesink (gst_pulsesink_query_getcaps) has the server try a stream of each format to "
      "learn whether the device takes compressed sound", Measured },
    { When::ThreadCreated, "playbin", TakeThreadFromPool, Clips::All,
      "a preparing pipeline's streaming threads come from the maker's pool (StreamingThreads), "
      "so the same few threads and arenas serve every preparation and nothing trims the process",
      "GstTask's default pool (GLib's shared thread pool) keeps two idle threads; glibc gives each "
      "new thread an arena that keeps what it frees", Measured },
    { When::SoundBranchFailed, "playbin", SetUpNoSound, Clips::All,
      "a failed sound branch still sends its end of stream on, and playsink then sets up an "
      "output for it; told at the error to set up no sound, it goes down cleanly",
      "playsink lets go of the stream synchronizer's pads only on its way down from PAUSED, "
      "which a sound output that never got a format keeps its change from reaching: they stay "
      "alive for good", Measured },
    { When::GoingDown, "playbin", LetPrerollEnd, Clips::All,
      "a pipeline that goes down while it still opens (a cancelled or failed open, a released "
      "preparation) first lets its preroll end, 3 s at most",
      "playsink (gst_play_sink_change_state) releases the stream synchronizer's pads and a sound "
      "output only on its way down from PAUSED: taken down before, they stay alive for good",
      Measured },
};

bool Matches(const ElementChange& row, GstElement* element)
{
    if (!row.element || !element)
        return !row.element && !element;
    if (MadeBy(element, row.element))
        return true;
    // Known once the first one exists; looked up each time, as elements come before it.
    const GType type = g_type_from_name(row.element);
    return type && g_type_is_a(G_OBJECT_TYPE(element), type);
}

enum class Pipeline { Playing, Preparing };

bool Applies(const ElementChange& row, SoundStream sound, Pipeline pipeline)
{
    switch (row.clips) {
    case Clips::All: return true;
    case Clips::SoundIgnored: return sound == SoundStream::Ignored;
    case Clips::Preparing: return pipeline == Pipeline::Preparing;
    }
    return false;
}

void Apply(When when, GstElement* element, SoundStream sound, GstMessage* message = nullptr,
           Pipeline pipeline = Pipeline::Playing)
{
    for (const ElementChange& row : ElementChanges) {
        if (row.when != when || !Applies(row, sound, pipeline) || !Matches(row, element))
            continue;
        GST_CAT_DEBUG_OBJECT(changes, element, "%s%s%s (GStreamer %s)", row.why,
                             row.upstreamFault ? "; upstream: " : "", row.upstreamFault ? row.upstreamFault : "",
                             row.measured);
        if (row.change)
            row.change(element);
        else
            row.onMessage(element, message);
    }
}

void OnElementMade(GstElement* playbin, GstElement* element, gpointer sound)
{
    // A preparing pipeline is the one given a pool for its streaming threads.
    const Pipeline pipeline = g_object_get_data(G_OBJECT(playbin), ThreadsKey) ? Pipeline::Preparing : Pipeline::Playing;
    Apply(When::Made, element, SoundStream(GPOINTER_TO_INT(sound)), nullptr, pipeline);
}

void InitCategory()
{
    static const bool categoryMade = [] {
        GST_DEBUG_CATEGORY_INIT(changes, "reelmond-changes", 0, "changes made to GStreamer and its elements");
        return true;
    }();
    (void)categoryMade;
}

} // namespace

void SetUpMediaProcess()
{
    InitCategory();
    Apply(When::Started, nullptr, SoundStream::Decoded);
}

ElementPtr MakePlaybin(SoundStream sound, const std::vector<std::string>& leftOut, GstTaskPool* threads)
{
    InitCategory();
    ElementPtr playbin = SinkFloating(gst_element_factory_make("playbin", nullptr));
    if (!playbin)
        return playbin;
    g_object_set(playbin.get(), "flags", play_flag::Video | play_flag::NativeVideo, nullptr);
    LeaveOutDecoders(playbin.get(), leftOut);
    if (threads)
        g_object_set_data_full(G_OBJECT(playbin.get()), ThreadsKey, gst_object_ref(threads), gst_object_unref);
    g_signal_connect(playbin.get(), "element-setup", G_CALLBACK(OnElementMade), GINT_TO_POINTER(int(sound)));
    Apply(When::Created, playbin.get(), sound);
    return playbin;
}

void SetUpOutputElement(GstElement* element)
{
    InitCategory();
    Apply(When::OutputMade, element, SoundStream::Decoded);
}

void ChangePlayFlags(GstElement* playbin, guint add, guint remove)
{
    guint flags = 0;
    g_object_get(playbin, "flags", &flags, nullptr);
    g_object_set(playbin, "flags", (flags | add) & ~remove, nullptr);
}

void OnSoundBranchError(GstElement* playbin)
{
    Apply(When::SoundBranchFailed, playbin, SoundStream::Decoded);
}

void OnStreamStatus(GstElement* playbin, GstMessage* message)
{
    GstStreamStatusType type = GST_STREAM_STATUS_TYPE_CREATE;
    GstElement* owner = nullptr;
    gst_message_parse_stream_status(message, &type, &owner);
    if (type == GST_STREAM_STATUS_TYPE_CREATE && g_object_get_data(G_OBJECT(playbin), ThreadsKey))
        Apply(When::ThreadCreated, playbin, SoundStream::Decoded, message);
}

std::shared_ptr<StateChange> TakeDown(GstElement* playbin, Preroll preroll, std::shared_ptr<StateChange> after)
{
    if (preroll == Preroll::MayBeUnderWay && after)
        after = StateChange::Run(playbin, [](GstElement* pipeline) {
            Apply(When::GoingDown, pipeline, SoundStream::Decoded);
        }, std::move(after));
    return StateChange::Start(playbin, GST_STATE_NULL, std::move(after));
}

} // namespace platform::gst
