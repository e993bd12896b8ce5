#include "platform/GstDecoderChoice.h"

#include "platform/GstPtr.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace platform::gst {

namespace {

constexpr int MaxLowres = 2; // gst-libav's 1/4 size

bool FromLibav(GstElementFactory* factory)
{
    return g_strcmp0(gst_plugin_feature_get_plugin_name(GST_PLUGIN_FEATURE(factory)), "libav") == 0;
}

bool IsDecoder(GstElementFactory* factory)
{
    return gst_element_factory_list_is_type(factory, GST_ELEMENT_FACTORY_TYPE_DECODER);
}

std::optional<QSize> VideoSize(const GstCaps* caps)
{
    if (!caps || gst_caps_get_size(caps) == 0)
        return std::nullopt;
    const GstStructure* structure = gst_caps_get_structure(caps, 0);
    int width = 0;
    int height = 0;
    if (!g_str_has_prefix(gst_structure_get_name(structure), "video/")
        || !gst_structure_get_int(structure, "width", &width)
        || !gst_structure_get_int(structure, "height", &height))
        return std::nullopt;
    return QSize(width, height);
}

// The area rides along with each signal connection and probe, freed with it.
QSize* NewArea(QSize area) { return new QSize(area); }
void DeleteArea(gpointer area) { delete static_cast<QSize*>(area); }
void DeleteAreaClosure(gpointer area, GClosure*) { DeleteArea(area); }

G_GNUC_BEGIN_IGNORE_DEPRECATIONS // GValueArray is what decodebin's signal speaks

// decodebin's "autoplug-sort": the factories it will try for caps, best first. Only the
// decoders change places, among the slots decoders hold; parsers and the rest stay put.
GValueArray* SortFactories(GstElement*, GstPad*, GstCaps* caps, GValueArray* factories, gpointer data)
{
    const QSize& area = *static_cast<QSize*>(data);
    const std::optional<QSize> size = VideoSize(caps);
    const bool libavFirst = size && HalvingsToFit(*size, area) > 0;

    std::vector<guint> slots;
    std::vector<GstElementFactory*> decoders;
    for (guint index = 0; index < factories->n_values; ++index) {
        auto* factory = static_cast<GstElementFactory*>(
            g_value_get_object(g_value_array_get_nth(factories, index)));
        if (factory && IsDecoder(factory)) {
            slots.push_back(index);
            decoders.push_back(factory);
        }
    }
    std::vector<GstElementFactory*> sorted = decoders;
    std::stable_partition(sorted.begin(), sorted.end(),
                          [&](GstElementFactory* factory) { return FromLibav(factory) == libavFirst; });
    if (sorted == decoders)
        return nullptr; // decodebin's own order

    GValueArray* result = g_value_array_copy(factories);
    for (size_t index = 0; index < slots.size(); ++index)
        g_value_set_object(g_value_array_get_nth(result, slots[index]), sorted[index]);
    return result;
}

G_GNUC_END_IGNORE_DEPRECATIONS

// On a gst-libav video decoder's input: the caps give the picture's size, and the decoder
// reads "lowres" when they arrive. One thread at a quarter of the work costs less CPU than
// frame threads do, and a reduced picture decoded into libav's own buffers less than one
// decoded into ours (measured: about 15% of the decoder's time).
GstPadProbeReturn DecodeSmaller(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (!event || GST_EVENT_TYPE(event) != GST_EVENT_CAPS)
        return GST_PAD_PROBE_OK;
    GstCaps* caps = nullptr;
    gst_event_parse_caps(event, &caps);
    const std::optional<QSize> size = VideoSize(caps);
    const int halvings = size ? HalvingsToFit(*size, *static_cast<QSize*>(data)) : 0;
    GstObject* decoder = GST_OBJECT_PARENT(pad);
    if (decoder) {
        g_object_set(decoder, "lowres", halvings, nullptr);
        if (halvings > 0)
            g_object_set(decoder, "max-threads", 1, "direct-rendering", FALSE, nullptr);
    }
    return GST_PAD_PROBE_OK;
}

// playbin's "element-setup": every element it makes, at any depth, before it runs.
void SetUpElement(GstElement*, GstElement* element, gpointer data)
{
    const QSize& area = *static_cast<QSize*>(data);
    GstElementFactory* factory = gst_element_get_factory(element);
    if (!factory)
        return;
    if (g_strcmp0(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)), "decodebin") == 0) {
        g_signal_connect_data(element, "autoplug-sort", G_CALLBACK(SortFactories), NewArea(area),
                              DeleteAreaClosure, GConnectFlags(0));
    } else if (FromLibav(factory) && IsDecoder(factory)
               && g_object_class_find_property(G_OBJECT_GET_CLASS(element), "lowres")) {
        PadPtr pad(gst_element_get_static_pad(element, "sink"));
        if (pad)
            gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, DecodeSmaller,
                              NewArea(area), DeleteArea);
    }
}

} // namespace

int HalvingsToFit(QSize source, QSize area)
{
    int halvings = 0;
    while (halvings < MaxLowres && (source.width() >> (halvings + 1)) >= area.width()
           && (source.height() >> (halvings + 1)) >= area.height())
        ++halvings;
    return halvings;
}

void SteerDecoders(GstElement* playbin, QSize area)
{
    g_signal_connect_data(playbin, "element-setup", G_CALLBACK(SetUpElement), NewArea(area),
                          DeleteAreaClosure, GConnectFlags(0));
}

} // namespace platform::gst
