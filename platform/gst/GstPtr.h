#pragma once

#include <gst/gst.h>

#include <memory>

// Owning handles for GStreamer and GLib objects. The rule, written once:
// - a "transfer full" result is adopted as it comes (wrap it, never ref it again);
// - a newly made element or bin is floating: SinkFloating() takes it over, exactly once;
// - a pipeline's owner sets it to NULL before the handle lets it go (see gst/GstMediaStream).
namespace platform::gst {

struct ObjectUnref {
    void operator()(gpointer object) const { gst_object_unref(object); }
};
struct BufferUnref {
    void operator()(GstBuffer* buffer) const { gst_buffer_unref(buffer); }
};
struct SampleUnref {
    void operator()(GstSample* sample) const { gst_sample_unref(sample); }
};
struct MessageUnref {
    void operator()(GstMessage* message) const { gst_message_unref(message); }
};
struct CapsUnref {
    void operator()(GstCaps* caps) const { gst_caps_unref(caps); }
};
struct EventUnref {
    void operator()(GstEvent* event) const { gst_event_unref(event); }
};
struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};

// Any GstObject (elements, bins, pads, buses, factories).
template <typename T>
using ObjectPtr = std::unique_ptr<T, ObjectUnref>;
using ElementPtr = ObjectPtr<GstElement>;
using BusPtr = ObjectPtr<GstBus>;
using PadPtr = ObjectPtr<GstPad>;
using ElementFactoryPtr = ObjectPtr<GstElementFactory>;

using BufferPtr = std::unique_ptr<GstBuffer, BufferUnref>;
using SamplePtr = std::unique_ptr<GstSample, SampleUnref>;
using MessagePtr = std::unique_ptr<GstMessage, MessageUnref>;
using CapsPtr = std::unique_ptr<GstCaps, CapsUnref>;
using EventPtr = std::unique_ptr<GstEvent, EventUnref>;
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
using CharPtr = std::unique_ptr<gchar, GFree>;

// Takes over a floating reference (a new element): afterwards the handle holds the one
// reference that was floating. Null stays null.
template <typename T>
ObjectPtr<T> SinkFloating(T* object)
{
    if (object)
        gst_object_ref_sink(object);
    return ObjectPtr<T>(object);
}

// A new reference to an object someone else owns ("transfer none" results).
template <typename T>
ObjectPtr<T> AddRef(T* object)
{
    if (object)
        gst_object_ref(object);
    return ObjectPtr<T>(object);
}

} // namespace platform::gst
