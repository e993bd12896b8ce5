#include "platform/gst/VideoOutput.h"

#include "platform/FrameScaler.h"
#include "platform/gst/GstErrorText.h"
#include "platform/gst/PictureAllocator.h"
#include "platform/gst/PlaybinSetup.h"

#include <gst/app/gstappsink.h>
#include <gst/base/gstbasesink.h>
#include <gst/video/video.h>

namespace platform::gst {

namespace {

// A frame later than this is dropped (and the decoder told to skip), so after a stall the
// picture catches up with the clock instead of arriving in a burst.
constexpr gint64 MaxLateness = 20 * GST_MSECOND;

// The name of the message the sink posts when its first picture has come.
constexpr char FirstPicture[] = "reelmond-first-picture";

// Between frames the UI thread waits in its event loop, where a key press ends the wait as soon
// as a frame does: the streaming threads wake it for every sample and the end of the stream.
using SharedWake = std::shared_ptr<LoopWake>;

void DeleteWake(gpointer wake) { delete static_cast<SharedWake*>(wake); }

GstFlowReturn WakeOnSample(GstAppSink*, gpointer wake)
{
    (*static_cast<SharedWake*>(wake))->Wake();
    return GST_FLOW_OK;
}

void WakeOnEos(GstAppSink*, gpointer wake) { (*static_cast<SharedWake*>(wake))->Wake(); }

GstFlowReturn AnnouncePreroll(GstAppSink* sink, gpointer wake)
{
    gst_element_post_message(GST_ELEMENT(sink), gst_message_new_application(
                                                    GST_OBJECT(sink), gst_structure_new_empty(FirstPicture)));
    return WakeOnSample(sink, wake);
}

// The allocation answer. Decoders allocate their pictures with the alignment it asks for
// (mpeg2dec at least 16 bytes): asked for the stretch's, a picture whose rows are whole vectors
// long (HD's 1920 and 960) is read in place instead of copied (3 MB a frame). It takes video
// meta (planes at any offset and stride) and crop meta, so a decoder whose pictures are coded
// larger than shown (HD's 1088 lines for 1080) hands them over as they are, with the part to
// show, instead of copying each one into a buffer of the shown size (FrameHandOff crops). Their
// memory comes from a PictureAllocator, which reuses it. It offers a video buffer pool: libav's
// decoders decode straight into pictures of the downstream pool, padded and aligned as they
// need, only when one is offered; without it they decode into a pool of their own and copy
// every picture out unless its size is the coded size (H.264's 1080 lines are coded as 1088:
// 3 MB copied a frame, and both pools' pictures held).
GstPadProbeReturn AnswerAllocationQuery(GstPad*, GstPadProbeInfo* info, gpointer pictures)
{
    GstQuery* query = GST_PAD_PROBE_INFO_QUERY(info);
    if (GST_QUERY_TYPE(query) != GST_QUERY_ALLOCATION)
        return GST_PAD_PROBE_OK;
    for (const GType meta : { GST_VIDEO_META_API_TYPE, GST_VIDEO_CROP_META_API_TYPE }) {
        if (!gst_query_find_allocation_meta(query, meta, nullptr))
            gst_query_add_allocation_meta(query, meta, nullptr);
    }
    GstCaps* caps = nullptr;
    gst_query_parse_allocation(query, &caps, nullptr);
    GstVideoInfo video;
    if (gst_query_get_n_allocation_pools(query) == 0 && caps && gst_video_info_from_caps(&video, caps)) {
        // Sized by the decoder: as many pictures as it holds, none kept beyond them.
        const ObjectPtr<GstBufferPool> pool(gst_video_buffer_pool_new());
        gst_query_add_allocation_pool(query, pool.get(), guint(GST_VIDEO_INFO_SIZE(&video)), 0, 0);
    }
    constexpr gsize Mask = FrameScaler::Alignment - 1;
    GstAllocationParams params;
    gst_allocation_params_init(&params);
    auto* ours = static_cast<GstAllocator*>(pictures);
    if (gst_query_get_n_allocation_params(query) == 0) {
        params.align = Mask;
        gst_query_add_allocation_param(query, ours, &params);
        return GST_PAD_PROBE_OK;
    }
    GstAllocator* allocator = nullptr;
    gst_query_parse_nth_allocation_param(query, 0, &allocator, &params);
    const ObjectPtr<GstAllocator> held(allocator);
    params.align |= Mask;
    gst_query_set_nth_allocation_param(query, 0, allocator ? allocator : ours, &params);
    return GST_PAD_PROBE_OK;
}

[[noreturn]] void Missing(GstCoreError error)
{
    Throw(media_error::MissingElement, StandardText(GST_CORE_ERROR, error));
}

} // namespace

VideoOutput::VideoOutput(std::shared_ptr<LoopWake> wake)
{
    // The decoder's pictures come as they are, in planar YUV, and are stretched over the whole
    // area by FrameScaler. videoconvert only acts for a decoder with another format. deinterlace
    // acts only on pictures marked interlaced (caps, or each buffer's flags in a mixed stream),
    // and makes a picture of every field, so 50i moves as 50 pictures a second; without the
    // element the picture still plays, combed.
    m_bin = SinkFloating(gst_bin_new(BinName));
    auto deinterlace = SinkFloating(gst_element_factory_make("deinterlace", nullptr));
    auto convert = SinkFloating(gst_element_factory_make("videoconvert", nullptr));
    m_sink = SinkFloating(gst_element_factory_make("appsink", nullptr));
    if (!m_bin || !convert || !m_sink)
        Missing(GST_CORE_ERROR_MISSING_PLUGIN);

    // 10-bit pictures (HEVC Main 10) come as decoded: the scaler reads their words, where
    // videoconvert's pass to 8 bits cost a whole HD picture's read and write per frame.
    CapsPtr caps(gst_caps_from_string("video/x-raw, format=(string){ I420, I420_10LE }"));
    auto* sink = GST_APP_SINK(m_sink.get());
    gst_app_sink_set_caps(sink, caps.get());
    // One frame queued, the newest that is due: while the caller takes none (a modal box's
    // loop runs) the clip plays on by the clock, each frame replacing the one before, and the
    // frame taken when the box has gone is the one due then. With the queue held full instead,
    // the pipeline stood still behind it while the sound played on; the frames after the box all
    // came late, and the decoder, told by QoS that they were late by the whole box, skipped
    // twice that far ahead: the picture stood still as long again, then jumped. An unlimited
    // queue would fill gigabytes. (A paused pipeline decodes nothing ahead: the sink holds its
    // preroll.)
    gst_app_sink_set_max_buffers(sink, 1);
    gst_app_sink_set_drop(sink, TRUE);
    gst_app_sink_set_emit_signals(sink, FALSE);
    GstAppSinkCallbacks callbacks { };
    callbacks.eos = WakeOnEos;
    callbacks.new_preroll = AnnouncePreroll;
    callbacks.new_sample = WakeOnSample;
    gst_app_sink_set_callbacks(sink, &callbacks, new SharedWake(std::move(wake)), DeleteWake);
    gst_base_sink_set_sync(GST_BASE_SINK(sink), TRUE);
    gst_base_sink_set_last_sample_enabled(GST_BASE_SINK(sink), FALSE);
    gst_base_sink_set_max_lateness(GST_BASE_SINK(sink), MaxLateness);
    gst_base_sink_set_qos_enabled(GST_BASE_SINK(sink), TRUE);

    gst_bin_add_many(GST_BIN(m_bin.get()), convert.get(), m_sink.get(), nullptr);
    GstElement* first = convert.get();
    if (deinterlace) {
        // The method was chosen against the 50p source an interlaced clip was woven from (an SD
        // zone plate panning, and a moving test pattern; each picture's luma SSIM against the
        // source picture of its field's instant, both stretched to the area with Lanczos): on
        // the fine detail yadif kept the most of every method, the motion-adaptive ones
        // (greedyh, greedyl) and one picture per frame included, at less CPU than greedyh
        // (tomsmocomp takes no planar pictures and falls back to greedyh); on the coarse
        // pattern all came within a few thousandths of each other.
        gst_util_set_object_arg(G_OBJECT(deinterlace.get()), "method", "yadif");
        gst_util_set_object_arg(G_OBJECT(deinterlace.get()), "fields", "all");
        SetUpOutputElement(deinterlace.get());
        gst_bin_add(GST_BIN(m_bin.get()), deinterlace.get());
        first = deinterlace.get();
    }
    if ((deinterlace && !gst_element_link(deinterlace.get(), convert.get()))
        || !gst_element_link(convert.get(), m_sink.get()))
        Missing(GST_CORE_ERROR_NEGOTIATION);
    SetUpOutputElement(m_sink.get());
    PadPtr target(gst_element_get_static_pad(first, "sink"));
    if (!gst_element_add_pad(m_bin.get(), gst_ghost_pad_new("sink", target.get())))
        Missing(GST_CORE_ERROR_PAD);
}

void VideoOutput::AnswerAllocation(GstElement* appsink)
{
    PadPtr sinkPad(gst_element_get_static_pad(appsink, "sink"));
    if (sinkPad)
        gst_pad_add_probe(sinkPad.get(), GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM, AnswerAllocationQuery,
                          MakePictureAllocator().release(), gst_object_unref);
}

SamplePtr VideoOutput::TakePreroll() const
{
    return SamplePtr(gst_app_sink_try_pull_preroll(GST_APP_SINK(m_sink.get()), 0));
}

SamplePtr VideoOutput::TakeSample() const
{
    return SamplePtr(gst_app_sink_try_pull_sample(GST_APP_SINK(m_sink.get()), 0));
}

bool VideoOutput::Ended() const
{
    return gst_app_sink_is_eos(GST_APP_SINK(m_sink.get()));
}

CapsPtr VideoOutput::Caps() const
{
    PadPtr pad(gst_element_get_static_pad(m_sink.get(), "sink"));
    return CapsPtr(pad ? gst_pad_get_current_caps(pad.get()) : nullptr);
}

bool VideoOutput::IsFirstPicture(GstMessage* message)
{
    return GST_MESSAGE_TYPE(message) == GST_MESSAGE_APPLICATION && gst_message_has_name(message, FirstPicture);
}

} // namespace platform::gst
