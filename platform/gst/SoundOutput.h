#pragma once

#include "platform/gst/GstPtr.h"
#include "platform/gst/GstStateChange.h"

#include <memory>

// A pipeline's sound output, from the placeholder it has until sound is added to the output's
// release, and how a failure of the sound is told apart from the picture's.
namespace platform::gst {

class SoundOutput {
public:
    // Gives playbin its placeholder output: even without sound in its flags, playbin asks a
    // sound output what it takes while it chooses decoders, and without one set it makes the
    // desktop's own, which connects to the sound server: one that hangs held the open to its
    // bound. A fakesink needs no server and takes anything (the sound is then left undecoded).
    explicit SoundOutput(GstElement* playbin);

    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    // Opens the desktop's sound output (up to a second for the sound server to answer) and
    // makes it playbin's, with sound in its flags. Throws EOleSysError when there is none.
    void Add();
    // True once Add has succeeded: the pipeline decodes and plays sound.
    bool Added() const { return m_added; }

    // A preroll with sound that has not ended after this long is taken to hang on the sound
    // server (a new stream prerolls within a second, ~2 s with a slow server).
    bool HoldsOpen(gint64 openingUs) const { return m_added && openingUs >= HoldBoundUs; }

    // The pipeline has prerolled: an output it did not take in (a clip without sound) lets go
    // of its connection now.
    void ReleaseIfUnused();
    // The pipeline goes down (pipelineDown: its change to NULL): the output goes with it, or
    // after it when the pipeline never took it in. Never disposed in READY: from READY it goes
    // to NULL, after whatever change of the pipeline's may still take it in.
    void ReleaseAfter(const std::shared_ptr<StateChange>& pipelineDown);

    // True when source (an error's sender) or a bin around it takes in sound: a parser, decoder
    // or converter of the sound stream, or the sound output. Safe from streaming threads while
    // bins are taken apart: each parent is held while it is looked at.
    static bool InSoundPath(GstObject* source, GstElement* pipeline);
    // For a sound server's sink (which converts any decoded format for the device): what it
    // takes is answered from its pad template's decoded formats, not asked of the server.
    static void AnswerFromTemplate(GstElement* sink);
    // True for the caps of a sound stream.
    static bool IsSoundCaps(const GstCaps* caps);

private:
    static constexpr gint64 HoldBoundUs = 3 * G_USEC_PER_SEC;

    GstElement* m_playbin; // the owner's
    ElementPtr m_sink;     // the desktop's output, once added
    std::shared_ptr<StateChange> m_change; // m_sink's latest
    bool m_added = false;
    bool m_released = false;
};

} // namespace platform::gst
