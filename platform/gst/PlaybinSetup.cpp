#include "platform/gst/PlaybinSetup.h"

#include "platform/gst/GstDecoderChoice.h"
#include "platform/gst/GstFactoryName.h"
#include "platform/gst/FalsePcr.h"
#include "platform/gst/GstPacketBatch.h"
#include "platform/gst/LeakedEndPads.h"
#include "platform/gst/Mpeg2SequenceEnd.h"
#include "platform/gst/ProgramChoice.h"
#include "platform/gst/SoundOutput.h"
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

// libav's video decoders start a frame thread per core (15 here, 16 at most), each with a
// picture in flight beside the ones referred to, and frame threading holds the first picture
// back a frame per thread. A broadcast HD stream decodes at a quarter of one core: a few threads
// keep up with its hardest pictures on a busy machine, and hold a few pictures instead of 15.
constexpr gint DecodeThreads = 4;

void LimitDecodeThreads(GstElement* decoder)
{
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(decoder), "max-threads"))
        g_object_set(decoder, "max-threads", std::min(gint(g_get_num_processors()), DecodeThreads), nullptr);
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

enum class When {
    Made,            // playbin makes the element (its "element-setup": any depth, before it runs)
    SoundBranchFailed, // the sound branch posted an error (the element: playbin)
    Created,         // once, on the new playbin itself
};

struct ElementChange {
    When when;
    const char* element; // a factory's name, or a type's (GstAudioDecoder: every sound decoder)
    void (*change)(GstElement*);
    bool soundIgnoredOnly;
    const char* why;
    const char* upstreamFault; // the fault in GStreamer it works around; null for a choice
};

// Every change the viewer makes to playbin's elements.
constexpr ElementChange ElementChanges[] = {
    { When::Created, "playbin", SteerDecoders, false,
      "the decoder for each stream by what it can decode (GstDecoderChoice): openh264dec never "
      "gets interlaced H.264, libde265dec never HEVC of more than 8 bits; mpeg2dec and "
      "mpg123audiodec first for their formats; none that failed on the clip before",
      "openh264dec refuses field-coded H.264 after accepting its caps; libde265dec's 10-bit "
      "path corrupts the heap; decodebin tries another decoder only when linking fails" },
    { When::Made, "GstVideoDecoder", NoteFirstOutput, false,
      "whether a decoder gave output: one that errs before it is replaced by the next "
      "candidate, the clip opened again once (GstDecoderChoice)",
      "decodebin tries another decoder only when linking fails" },
    { When::Made, "GstAudioDecoder", NoteFirstOutput, false,
      "as for video decoders", "decodebin tries another decoder only when linking fails" },
    { When::Made, "tsdemux", ChooseProgramme, false,
      "a multiplex plays its first programme, in the PAT's order, that has a picture, with its "
      "own sound, when the first PMT in the file is a radio's, data's or teletext's",
      "tsdemux demuxes the first programme whose PMT it parses (program-number -1)" },
    { When::Made, "tsdemux", DropFalsePcrs, false,
      "a PCR that neither follows the one before it nor fits the PTS of the streams around it "
      "(damage) is replaced by where the clock stands by the bytes sent (FalsePcr)",
      "mpegtspacketizer starts a new time base at any PCR jump and the clip stands still; "
      "ignore-pcr breaks real jumps; a gap without PCR counts as 0.5 s" },
    { When::Made, "queue", ShortenVideoQueue, false,
      "the queue before our video output holds one decoded frame instead of three: the decoder "
      "still works ahead, 1.2 MB less at SD",
      "playsink's video queue size is not a property of playbin" },
    { When::Made, "GstFFMpegVidDec", LimitDecodeThreads, false,
      "libav's video decoders run at most 4 threads instead of one per core: each frame thread "
      "holds a picture (3 MB at HD) and delays the first picture by a frame",
      nullptr },
    { When::Made, "GstAudioDecoder", GatherDecodedSound, false,
      "sound decoders hand on 100 ms per buffer instead of one coded frame: a sixth fewer thread "
      "switches of the whole clip", nullptr },
    { When::Made, "mpegpsdemux", JoinPicturePackets, false,
      "picture packets that continue a picture are joined (no copy) before decodebin's queue: "
      "the demuxer was woken for each 2 KB packet the decoder took out (~1,850 a second at HD)",
      "mpegpsdemux pushes every pack of a picture as a buffer of its own" },
    { When::Made, "mpeg2dec", EndSequenceAtEos, false,
      "a sequence end code at the end of the stream, when the last picture came whole: the "
      "clip's last two frames are shown",
      "mpeg2dec does not drain libmpeg2 at the end of the stream, and the demuxers do not pass "
      "the sequence end code on" },
    { When::Made, "decodebin", LetGoOfLeakedEndPads, false,
      "the end pads decodebin kept when it went down while it exposed them are let go once it "
      "is gone (LeakedEndPads)",
      "gst_decode_bin_expose returns without unreffing its end pads when it finds the bin "
      "shutting down at its second look" },
    { When::Made, "decodebin", LeaveSoundUndecoded, true,
      "a clip that goes on without sound neither parses nor decodes its sound stream, so sound "
      "that cannot be decoded cannot fail it",
      "playbin decodes every stream whatever its flags say" },
    { When::SoundBranchFailed, "playbin", SetUpNoSound, false,
      "a failed sound branch still sends its end of stream on, and playsink then sets up an "
      "output for it; told at the error to set up no sound, it goes down cleanly",
      "playsink lets go of the stream synchronizer's pads only on its way down from PAUSED, "
      "which a sound output that never got a format keeps its change from reaching: they stay "
      "alive for good" },
};

bool Matches(const ElementChange& row, GstElement* element)
{
    if (MadeBy(element, row.element))
        return true;
    // Known once the first one exists; looked up each time, as elements come before it.
    const GType type = g_type_from_name(row.element);
    return type && g_type_is_a(G_OBJECT_TYPE(element), type);
}

void Apply(When when, GstElement* element, SoundStream sound)
{
    for (const ElementChange& row : ElementChanges) {
        if (row.when != when || (row.soundIgnoredOnly && sound != SoundStream::Ignored)
            || !Matches(row, element))
            continue;
        GST_CAT_DEBUG_OBJECT(changes, element, "%s%s%s", row.why,
                             row.upstreamFault ? "; upstream: " : "", row.upstreamFault ? row.upstreamFault : "");
        row.change(element);
    }
}

void OnElementMade(GstElement*, GstElement* element, gpointer sound)
{
    Apply(When::Made, element, SoundStream(GPOINTER_TO_INT(sound)));
}

} // namespace

ElementPtr MakePlaybin(SoundStream sound, const std::vector<std::string>& leftOut)
{
    static const bool categoryMade = [] {
        GST_DEBUG_CATEGORY_INIT(changes, "reelmond-changes", 0, "changes made to playbin's elements");
        return true;
    }();
    (void)categoryMade;
    ElementPtr playbin = SinkFloating(gst_element_factory_make("playbin", nullptr));
    if (!playbin)
        return playbin;
    g_object_set(playbin.get(), "flags", play_flag::Video | play_flag::NativeVideo, nullptr);
    g_signal_connect(playbin.get(), "element-setup", G_CALLBACK(OnElementMade), GINT_TO_POINTER(int(sound)));
    LeaveOutDecoders(playbin.get(), leftOut);
    Apply(When::Created, playbin.get(), sound);
    return playbin;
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

} // namespace platform::gst
