#include "platform/gst/DeinterlaceQos.h"

#include "platform/gst/GstPtr.h"

namespace platform::gst {

namespace {

void DeleteSinkPad(gpointer pad) { gst_object_unref(pad); }

GstPadProbeReturn PassQos(GstPad*, GstPadProbeInfo* info, gpointer sinkPad)
{
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) != GST_EVENT_QOS)
        return GST_PAD_PROBE_OK;
    // From the element's sink pad the event goes on upstream, as the element would send it.
    gst_pad_push_event(static_cast<GstPad*>(sinkPad), gst_event_ref(event));
    return GST_PAD_PROBE_DROP;
}

} // namespace

void PassQosPastDeinterlace(GstElement* deinterlace)
{
    PadPtr sink(gst_element_get_static_pad(deinterlace, "sink"));
    PadPtr src(gst_element_get_static_pad(deinterlace, "src"));
    if (!sink || !src)
        return;
    gst_pad_add_probe(src.get(), GST_PAD_PROBE_TYPE_EVENT_UPSTREAM, PassQos, sink.release(), DeleteSinkPad);
}

} // namespace platform::gst
