/*
 * Steers which decoders decodebin tries for a stream and, after an error, judges whether another
 * one could take over. The state is kept as named data on the GStreamer objects: the left-out list
 * sits on the playbin, and a mark on each decoder that has given output. SteerDecoders finds the
 * list by climbing from a decodebin and hands it to SortFactories, which decodebin calls with its
 * candidates. ReplaceableDecoder reads the mark and applies the same exclusion tests as
 * SortFactories, so both agree on which decoders count.
 */
#include "platform/gst/GstDecoderChoice.h"

#include "platform/gst/GstFactoryName.h"
#include "platform/gst/GstPtr.h"

#include <algorithm>

namespace platform::gst {

namespace {

// Set on a decoder once it has given output.
constexpr char Decoded[] = "reelmond-decoded";
// The decoders a playbin leaves out (a std::vector<std::string>), set on it.
constexpr char LeftOutKey[] = "reelmond-left-out";

bool IsDecoder(GstElementFactory* factory)
{
    return gst_element_factory_list_is_type(factory, GST_ELEMENT_FACTORY_TYPE_DECODER);
}

const char* NameOf(GstElementFactory* factory)
{
    return gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory));
}

bool LeftOut(GstElementFactory* factory, const std::vector<std::string>& leftOut)
{
    return std::find(leftOut.begin(), leftOut.end(), NameOf(factory)) != leftOut.end();
}

// Null for null, ANY or empty caps, which have no structure to read. Callers judge by the first
// structure alone.
const GstStructure* First(const GstCaps* caps)
{
    return caps && !gst_caps_is_any(caps) && gst_caps_get_size(caps) > 0
        ? gst_caps_get_structure(caps, 0)
        : nullptr;
}

// The decoder preferred for the format of caps, or null.
const char* Preferred(const GstCaps* caps)
{
    const GstStructure* format = First(caps);
    if (!format)
        return nullptr;
    int version = 0;
    // The version is checked because other formats share these names: video/mpeg with mpegversion
    // 4 gets no preference, nor does audio/mpeg with mpegversion 4 (AAC) or layer 3.
    if (gst_structure_has_name(format, "video/mpeg")
        && gst_structure_get_int(format, "mpegversion", &version) && (version == 1 || version == 2))
        return "mpeg2dec";
    int layer = 0;
    if (gst_structure_has_name(format, "audio/mpeg")
        && gst_structure_get_int(format, "mpegversion", &version) && version == 1
        && gst_structure_get_int(format, "layer", &layer) && (layer == 1 || layer == 2))
        return "mpg123audiodec";
    return nullptr;
}

G_GNUC_BEGIN_IGNORE_DEPRECATIONS // GValueArray is what decodebin's signal speaks

// decodebin's "autoplug-sort": the factories it will try for caps, best first. Decoders that
// cannot decode the stream (or were left out) go; the one preferred for the format moves to
// the first decoder's place; the rest keep decodebin's order.
GValueArray* SortFactories(GstElement*, GstPad*, GstCaps* caps, GValueArray* factories, gpointer data)
{
    const auto& leftOut = *static_cast<const std::vector<std::string>*>(data);
    const char* preferred = Preferred(caps);
    std::vector<GstElementFactory*> kept;
    // An index into kept, not into factories, so decoders dropped earlier do not shift it.
    std::optional<size_t> firstDecoder;
    bool changed = false;
    for (guint index = 0; index < factories->n_values; ++index) {
        auto* factory = static_cast<GstElementFactory*>(
            g_value_get_object(g_value_array_get_nth(factories, index)));
        if (factory && IsDecoder(factory)) {
            if (LeftOut(factory, leftOut) || !CanDecode(factory, caps)) {
                changed = true;
                continue;
            }
            if (!firstDecoder)
                firstDecoder = kept.size();
            // With kept as [parser, A, B] and the first decoder at 1, the preferred one goes in at
            // 1: [parser, preferred, A, B]. When it is itself the first decoder, the index was set
            // to kept.size() just above, so it is appended as usual and counts as no change.
            if (preferred && g_strcmp0(NameOf(factory), preferred) == 0 && *firstDecoder != kept.size()) {
                kept.insert(kept.begin() + std::ptrdiff_t(*firstDecoder), factory);
                changed = true;
                continue;
            }
        }
        kept.push_back(factory);
    }
    if (!changed)
        return nullptr; // decodebin's own order
    // The caller takes over the returned array. Appending copies the value with its own reference,
    // so the local one is unset on each round.
    GValueArray* result = g_value_array_new(guint(kept.size()));
    for (GstElementFactory* factory : kept) {
        GValue value = G_VALUE_INIT;
        g_value_init(&value, GST_TYPE_ELEMENT_FACTORY);
        g_value_set_object(&value, factory);
        g_value_array_append(result, &value);
        g_value_unset(&value);
    }
    return result;
}

G_GNUC_END_IGNORE_DEPRECATIONS

GstPadProbeReturn MarkDecoded(GstPad* pad, GstPadProbeInfo*, gpointer)
{
    if (ElementPtr decoder { gst_pad_get_parent_element(pad) })
        g_object_set_data(G_OBJECT(decoder.get()), Decoded, GINT_TO_POINTER(1));
    // Removing the probe lets this buffer pass and ends the watch: one buffer is enough to set the
    // mark.
    return GST_PAD_PROBE_REMOVE;
}

} // namespace

bool CanDecode(GstElementFactory* factory, const GstCaps* caps)
{
    // Without a concrete format no rule applies, and the decoder stays a candidate.
    const GstStructure* format = First(caps);
    if (!format)
        return true;
    const char* name = NameOf(factory);
    if (g_strcmp0(name, "openh264dec") == 0 && gst_structure_has_name(format, "video/x-h264")) {
        // Progressive 8-bit 4:2:0 only.
        const char* structure = gst_structure_get_string(format, "coded-picture-structure");
        const char* interlace = gst_structure_get_string(format, "interlace-mode");
        const char* chroma = gst_structure_get_string(format, "chroma-format");
        // Stays 8 when the caps give no depth. For H.264 a missing field counts as acceptable;
        // only a stated mismatch rules the decoder out.
        guint depth = 8;
        gst_structure_get_uint(format, "bit-depth-luma", &depth);
        return (!structure || g_strcmp0(structure, "frame") == 0)
            && (!interlace || g_strcmp0(interlace, "progressive") == 0)
            && (!chroma || g_strcmp0(chroma, "4:2:0") == 0) && depth == 8;
    }
    if (g_strcmp0(name, "libde265dec") == 0 && gst_structure_has_name(format, "video/x-h265")) {
        // 8 bits only, known as such: by the bit depth, else by the profile.
        guint luma = 0, chroma = 0;
        // Here missing information counts against the decoder. If either depth is absent the
        // profile decides, so "main-10" or no profile at all gives false.
        if (gst_structure_get_uint(format, "bit-depth-luma", &luma)
            && gst_structure_get_uint(format, "bit-depth-chroma", &chroma))
            return luma == 8 && chroma == 8;
        const char* profile = gst_structure_get_string(format, "profile");
        return g_strcmp0(profile, "main") == 0 || g_strcmp0(profile, "main-still-picture") == 0;
    }
    return true;
}

void LeaveOutDecoders(GstElement* playbin, const std::vector<std::string>& leftOut)
{
    // The playbin owns this copy and deletes it when it is finalized or the key is set again.
    // Connected signal handlers hold a bare pointer to it, so the list must be set before any
    // decodebin is steered.
    g_object_set_data_full(G_OBJECT(playbin), LeftOutKey, new std::vector<std::string>(leftOut),
                           [](gpointer data) { delete static_cast<std::vector<std::string>*>(data); });
}

void SteerDecoders(GstElement* decodebin)
{
    static const std::vector<std::string> none;
    // The list is set on the playbin around it, which outlives its decodebins.
    const std::vector<std::string>* leftOut = nullptr;
    for (ObjectPtr<GstObject> object = AddRef(GST_OBJECT(decodebin)); object && !leftOut;
         object.reset(gst_object_get_parent(object.get())))
        leftOut = static_cast<const std::vector<std::string>*>(g_object_get_data(G_OBJECT(object.get()), LeftOutKey));
    // The handler gets the pointer, not a copy. With no list found it points to the static empty
    // one, which lives as long as the process.
    g_signal_connect(decodebin, "autoplug-sort", G_CALLBACK(SortFactories),
                     const_cast<std::vector<std::string>*>(leftOut ? leftOut : &none));
}

void NoteFirstOutput(GstElement* decoder)
{
    // Only buffers trigger the probe, so a decoder that has merely announced its output caps does
    // not count as having decoded.
    if (PadPtr source { gst_element_get_static_pad(decoder, "src") })
        gst_pad_add_probe(source.get(), GST_PAD_PROBE_TYPE_BUFFER, MarkDecoded, nullptr, nullptr);
}

std::optional<std::string> ReplaceableDecoder(GstMessage* error, const std::vector<std::string>& leftOut)
{
    // The decoder the error came from: its source or a bin around it.
    ElementPtr decoder;
    for (ObjectPtr<GstObject> object = AddRef(GST_MESSAGE_SRC(error)); object;
         object.reset(gst_object_get_parent(object.get()))) {
        // The loop's step still runs on continue, so the climb goes on to the parent.
        if (!GST_IS_ELEMENT(object.get()))
            continue;
        GstElementFactory* factory = gst_element_get_factory(GST_ELEMENT(object.get()));
        if (factory && IsDecoder(factory)) {
            decoder.reset(GST_ELEMENT(gst_object_ref(object.get())));
            break;
        }
    }
    // A decoder that has already given output is not replaced.
    if (!decoder || g_object_get_data(G_OBJECT(decoder.get()), Decoded))
        return std::nullopt;
    GstElementFactory* failed = gst_element_get_factory(decoder.get());
    PadPtr sink(gst_element_get_static_pad(decoder.get(), "sink"));
    // Null until caps have reached the decoder; without them no substitute can be matched.
    CapsPtr caps(sink ? gst_pad_get_current_caps(sink.get()) : nullptr);
    if (!caps)
        return std::nullopt;
    // Another decoder for the same caps.
    GList* all = gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DECODER, GST_RANK_MARGINAL);
    // FALSE asks only that a pad's caps intersect the stream's, not that they contain them fully.
    GList* takers = gst_element_factory_list_filter(all, caps.get(), GST_PAD_SINK, FALSE);
    bool other = false;
    for (GList* item = takers; item && !other; item = item->next) {
        auto* factory = static_cast<GstElementFactory*>(item->data);
        // For example, if mpeg2dec fails before any output and another installed MPEG-2 decoder is
        // not left out, the result is "mpeg2dec".
        other = factory != failed && !LeftOut(factory, leftOut) && CanDecode(factory, caps.get());
    }
    // Each list holds its own references to the factories, so both are freed.
    gst_plugin_feature_list_free(takers);
    gst_plugin_feature_list_free(all);
    if (!other)
        return std::nullopt;
    return std::string(NameOf(failed));
}

} // namespace platform::gst
