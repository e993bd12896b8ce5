#pragma once

#include <gst/gst.h>

namespace platform::gst {

// The name of the factory that made element ("decodebin", "pulsesink"), or null.
inline const char* FactoryName(GstElement* element)
{
    GstElementFactory* factory = gst_element_get_factory(element);
    return factory ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)) : nullptr;
}

// True when element was made by the factory of that name.
inline bool MadeBy(GstElement* element, const char* factory)
{
    return g_strcmp0(FactoryName(element), factory) == 0;
}

} // namespace platform::gst
