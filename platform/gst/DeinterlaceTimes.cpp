#include "platform/gst/DeinterlaceTimes.h"

#include "platform/gst/GstPtr.h"

#include <memory>
#include <mutex>

namespace platform::gst {

namespace {

// A picture at most this much later than the one it follows is taken as following it (times
// are whole 90 kHz ticks rounded to nanoseconds).
constexpr GstClockTime Tolerance = GST_MSECOND;

// What one deinterlace element was given and has given since its last start or flush. The
// probes run on its streaming thread; a flush comes from the thread that seeks.
struct Times {
    std::mutex mutex;
    GstClockTime firstIn = GST_CLOCK_TIME_NONE; // the first field given since the flush
    GstClockTime endIn = GST_CLOCK_TIME_NONE;   // the end of the last picture given
    GstClockTime lastOut = GST_CLOCK_TIME_NONE; // the time of the last picture passed on
    GstClockTime lastOutDuration = GST_CLOCK_TIME_NONE;
    bool starting = true; // its time may still run ahead of the fields
    bool draining = false;

    void Reset()
    {
        firstIn = endIn = lastOut = lastOutDuration = GST_CLOCK_TIME_NONE;
        starting = true;
        draining = false;
    }
};

// Each probe holds the state: the pads go in either order when the element goes.
using SharedTimes = std::shared_ptr<Times>;

void DeleteTimes(gpointer times) { delete static_cast<SharedTimes*>(times); }

GstPadProbeReturn Given(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    Times& times = **static_cast<SharedTimes*>(data);
    const std::lock_guard lock(times.mutex);
    if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
        const GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        if (GST_BUFFER_PTS_IS_VALID(buffer)) {
            if (!GST_CLOCK_TIME_IS_VALID(times.firstIn))
                times.firstIn = GST_BUFFER_PTS(buffer);
            if (GST_BUFFER_DURATION_IS_VALID(buffer))
                times.endIn = GST_BUFFER_PTS(buffer) + GST_BUFFER_DURATION(buffer);
        }
        return GST_PAD_PROBE_OK;
    }
    switch (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info))) {
    case GST_EVENT_FLUSH_STOP:
    case GST_EVENT_STREAM_START:
        times.Reset();
        break;
    case GST_EVENT_EOS:
        times.draining = true; // the element pushes what it holds before it passes the end on
        break;
    default:
        break;
    }
    return GST_PAD_PROBE_OK;
}

GstPadProbeReturn Passed(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    Times& times = **static_cast<SharedTimes*>(data);
    const std::lock_guard lock(times.mutex);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!GST_BUFFER_PTS_IS_VALID(buffer))
        return GST_PAD_PROBE_OK;
    const GstClockTime stamped = GST_BUFFER_PTS(buffer);
    GstClockTime time = stamped;
    if (!GST_CLOCK_TIME_IS_VALID(times.lastOut)) {
        if (GST_CLOCK_TIME_IS_VALID(times.firstIn) && stamped > times.firstIn + Tolerance)
            time = times.firstIn;
        else
            times.starting = false;
    } else {
        const GstClockTime next = GST_CLOCK_TIME_IS_VALID(times.lastOutDuration)
            ? times.lastOut + times.lastOutDuration : GST_CLOCK_TIME_NONE;
        if (GST_CLOCK_TIME_IS_VALID(next) && (times.draining || (times.starting && stamped > next + Tolerance))) {
            time = next;
        } else {
            times.starting = false;
            if (stamped <= times.lastOut)
                return GST_PAD_PROBE_DROP;
        }
        if (times.draining && GST_BUFFER_DURATION_IS_VALID(buffer) && GST_CLOCK_TIME_IS_VALID(times.endIn)
            && time + GST_BUFFER_DURATION(buffer) > times.endIn + Tolerance)
            return GST_PAD_PROBE_DROP;
    }
    if (time != stamped) {
        buffer = gst_buffer_make_writable(buffer);
        GST_BUFFER_PTS(buffer) = time;
        GST_PAD_PROBE_INFO_DATA(info) = buffer;
    }
    times.lastOut = time;
    times.lastOutDuration = GST_BUFFER_DURATION(buffer);
    return GST_PAD_PROBE_OK;
}

} // namespace

void KeepDeinterlaceTimes(GstElement* deinterlace)
{
    PadPtr sink(gst_element_get_static_pad(deinterlace, "sink"));
    PadPtr src(gst_element_get_static_pad(deinterlace, "src"));
    if (!sink || !src)
        return;
    const auto times = std::make_shared<Times>();
    gst_pad_add_probe(src.get(), GST_PAD_PROBE_TYPE_BUFFER, Passed, new SharedTimes(times), DeleteTimes);
    gst_pad_add_probe(sink.get(),
                      GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM
                                      | GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                      Given, new SharedTimes(times), DeleteTimes);
}

} // namespace platform::gst
