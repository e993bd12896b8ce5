#include "platform/GstDecoderChoice.h"

#include "platform/GstFactoryName.h"

#include <algorithm>
#include <vector>

namespace platform::gst {

namespace {

bool FromLibav(GstElementFactory* factory)
{
    return g_strcmp0(gst_plugin_feature_get_plugin_name(GST_PLUGIN_FEATURE(factory)), "libav") == 0;
}

bool IsDecoder(GstElementFactory* factory)
{
    return gst_element_factory_list_is_type(factory, GST_ELEMENT_FACTORY_TYPE_DECODER);
}

G_GNUC_BEGIN_IGNORE_DEPRECATIONS // GValueArray is what decodebin's signal speaks

// decodebin's "autoplug-sort": the factories it will try for caps, best first. Only the
// decoders change places, among the slots decoders hold; parsers and the rest stay put.
GValueArray* SortFactories(GstElement*, GstPad*, GstCaps*, GValueArray* factories, gpointer)
{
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
                          [](GstElementFactory* factory) { return !FromLibav(factory); });
    if (sorted == decoders)
        return nullptr; // decodebin's own order

    GValueArray* result = g_value_array_copy(factories);
    for (size_t index = 0; index < slots.size(); ++index)
        g_value_set_object(g_value_array_get_nth(result, slots[index]), sorted[index]);
    return result;
}

G_GNUC_END_IGNORE_DEPRECATIONS

// playbin's "element-setup": every element it makes, at any depth, before it runs.
void SetUpElement(GstElement*, GstElement* element, gpointer)
{
    if (MadeBy(element, "decodebin"))
        g_signal_connect(element, "autoplug-sort", G_CALLBACK(SortFactories), nullptr);
}

} // namespace

void SteerDecoders(GstElement* playbin)
{
    g_signal_connect(playbin, "element-setup", G_CALLBACK(SetUpElement), nullptr);
}

} // namespace platform::gst
