#include "platform/gst/SoundOutput.h"

#include "platform/gst/GstErrorText.h"
#include "platform/gst/GstFactoryName.h"
#include "platform/gst/PlaybinSetup.h"

#include <QtGlobal>

#include <optional>
#include <utility>

namespace platform::gst {

namespace {

// The output's probe takes 14-32 ms; a server that has not answered in a second is taken for
// none.
constexpr GstClockTime ProbeBound = GST_SECOND;

gboolean TakesSound(GstElement*, GstPad* pad, gpointer found)
{
    CapsPtr caps(gst_pad_get_current_caps(pad));
    if (!caps)
        caps.reset(gst_pad_get_pad_template_caps(pad));
    if (SoundOutput::IsSoundCaps(caps.get()))
        *static_cast<bool*>(found) = true;
    return TRUE;
}

// What a sound server's sink takes is answered from its pad template's decoded sound, the
// sample formats the server takes in any rate and channel count. Asked itself, the sink first
// has the server try a stream of each format, ~18 ms of each open with PipeWire before a
// decoder is even chosen; that only finds out whether the device takes compressed sound as it
// is, which the viewer never sends it (it decodes all sound).
GstPadProbeReturn AnswerFromTemplateQuery(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    GstQuery* query = GST_PAD_PROBE_INFO_QUERY(info);
    auto* takes = static_cast<GstCaps*>(data);
    if (GST_QUERY_TYPE(query) == GST_QUERY_CAPS) {
        GstCaps* filter = nullptr;
        gst_query_parse_caps(query, &filter);
        CapsPtr result(filter ? gst_caps_intersect_full(filter, takes, GST_CAPS_INTERSECT_FIRST)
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

} // namespace

void SoundOutput::AnswerFromTemplate(GstElement* sink)
{
    PadPtr pad(gst_element_get_static_pad(sink, "sink"));
    if (!pad)
        return;
    CapsPtr raw(gst_caps_new_empty_simple("audio/x-raw"));
    CapsPtr all(gst_pad_get_pad_template_caps(pad.get()));
    GstCaps* takes = gst_caps_intersect(all.get(), raw.get()); // the probe's, freed with it
    gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM, AnswerFromTemplateQuery, takes,
                      [](gpointer caps) { gst_caps_unref(static_cast<GstCaps*>(caps)); });
}

SoundOutput::SoundOutput(GstElement* playbin) : m_playbin(playbin)
{
    if (auto placeholder = SinkFloating(gst_element_factory_make("fakesink", nullptr)))
        g_object_set(playbin, "audio-sink", placeholder.get(), nullptr);
}

void SoundOutput::Add()
{
    // autoaudiosink opens the first sink that works and falls back to a fakesink, with only a
    // warning, when none does. Probing it here tells "no output" apart before anything plays.
    auto probe = SinkFloating(gst_element_factory_make("autoaudiosink", nullptr));
    if (!probe)
        Throw(media_error::NoAudioOutput, StandardText(GST_CORE_ERROR, GST_CORE_ERROR_MISSING_PLUGIN));
    // READY connects to the sound server, which may not answer at all.
    auto ready = StateChange::Start(probe.get(), GST_STATE_READY, nullptr);
    const std::optional<GstStateChangeReturn> result = ready->Wait(ProbeBound);
    bool usable = false;
    if (result && *result != GST_STATE_CHANGE_FAILURE) {
        ObjectPtr<GObject> child(gst_child_proxy_get_child_by_index(GST_CHILD_PROXY(probe.get()), 0));
        if (child && GST_IS_ELEMENT(child.get())) {
            GstElement* sink = GST_ELEMENT(child.get());
            usable = FactoryName(sink) && !MadeBy(sink, "fakesink");
            if (usable)
                SetUpOutputElement(sink); // a sound server's sink: its caps answer
        }
    }
    if (!usable) {
        // Said once: without a sound server every clip would say it again.
        static bool told = false;
        if (!std::exchange(told, true))
            qWarning("media: no sound output (no sound server answers): the clip plays without sound");
        // Never disposed in READY; after a READY that may still come.
        StateChange::Start(probe.get(), GST_STATE_NULL, std::move(ready));
        Throw(media_error::NoAudioOutput, StandardText(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_OPEN_WRITE));
    }
    // Left in READY, connected to the sound server: the pipeline takes it on from there instead
    // of connecting a second time (ReleaseIfUnused when it never does).
    m_sink = AddRef(probe.get());
    m_change = std::move(ready);
    m_added = true;
    g_object_set(m_playbin, "audio-sink", probe.get(), nullptr);
    ChangePlayFlags(m_playbin, play_flag::Audio, 0);
}

void SoundOutput::ReleaseIfUnused()
{
    // Called once prerolled: the pipeline has placed its outputs.
    if (!m_sink || m_released || GST_OBJECT_PARENT(m_sink.get()))
        return;
    m_change = StateChange::Start(m_sink.get(), GST_STATE_NULL, std::move(m_change));
    m_released = true;
}

void SoundOutput::ReleaseAfter(const std::shared_ptr<StateChange>& pipelineDown)
{
    // Before the preroll has ended, a streaming thread may still be taking the output into the
    // pipeline and starting it: a change of its own then would race that one, so it waits for
    // the pipeline's change to NULL, after which it is NULL at the latest.
    if (!m_sink || m_released)
        return;
    m_change = StateChange::Start(m_sink.get(), GST_STATE_NULL, pipelineDown ? pipelineDown : std::move(m_change));
    m_released = true;
}

bool SoundOutput::IsSoundCaps(const GstCaps* caps)
{
    return caps && !gst_caps_is_any(caps) && gst_caps_get_size(caps) > 0
        && g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), "audio/");
}

bool SoundOutput::InSoundPath(GstObject* source, GstElement* pipeline)
{
    for (ObjectPtr<GstObject> object = AddRef(source); object && object.get() != GST_OBJECT(pipeline);
         object.reset(gst_object_get_parent(object.get()))) {
        bool found = false;
        if (GST_IS_ELEMENT(object.get()))
            gst_element_foreach_sink_pad(GST_ELEMENT(object.get()), TakesSound, &found);
        if (found)
            return true;
    }
    return false;
}

} // namespace platform::gst
