#include "platform/gst/FrameHandOff.h"

#include "platform/gst/ScaledFrame.h"

namespace platform::gst {

namespace {

// A clip that gives no frame for this long has ended (a pipeline that is stuck).
constexpr GstClockTime FrameBound = 8 * GST_SECOND;

// The part of a mapped picture its crop meta shows (the video output takes such pictures).
void Crop(GstVideoFrame& frame, const GstVideoCropMeta& crop)
{
    if (crop.width == 0 || crop.height == 0 || crop.x + crop.width > guint(GST_VIDEO_FRAME_WIDTH(&frame))
        || crop.y + crop.height > guint(GST_VIDEO_FRAME_HEIGHT(&frame)))
        return;
    const GstVideoFormatInfo* format = frame.info.finfo;
    for (guint plane = 0; plane < GST_VIDEO_FRAME_N_PLANES(&frame); ++plane) {
        // Planes and components are one to one in the planar formats cropped here.
        const gint x = GST_VIDEO_FORMAT_INFO_SCALE_WIDTH(format, plane, gint(crop.x));
        const gint y = GST_VIDEO_FORMAT_INFO_SCALE_HEIGHT(format, plane, gint(crop.y));
        frame.data[plane] = static_cast<guint8*>(frame.data[plane]) + gsize(y) * GST_VIDEO_FRAME_PLANE_STRIDE(&frame, plane)
            + gsize(x) * GST_VIDEO_FORMAT_INFO_PSTRIDE(format, plane);
    }
    frame.info.width = gint(crop.width);
    frame.info.height = gint(crop.height);
}

} // namespace

GstClockTime FramePosition(GstSample* sample, FrameEdge edge)
{
    const bool end = edge == FrameEdge::End;
    const GstBuffer* buffer = gst_sample_get_buffer(sample);
    const GstSegment* segment = gst_sample_get_segment(sample);
    if (!buffer || !segment || segment->format != GST_FORMAT_TIME || !GST_BUFFER_PTS_IS_VALID(buffer))
        return GST_CLOCK_TIME_NONE;
    GstClockTime time = GST_BUFFER_PTS(buffer);
    gint rate = 0;
    gint per = 1;
    if (end && GST_BUFFER_DURATION_IS_VALID(buffer)) {
        time += GST_BUFFER_DURATION(buffer);
    } else if (const GstCaps* caps = gst_sample_get_caps(sample);
               end && caps && gst_caps_get_size(caps) > 0
               && gst_structure_get_fraction(gst_caps_get_structure(caps, 0), "framerate", &rate, &per)
               && rate > 0) {
        time += gst_util_uint64_scale_int(GST_SECOND, per, rate);
    }
    return gst_segment_to_stream_time(segment, GST_FORMAT_TIME, time);
}

FrameHandOff::FrameHandOff(QSize size, std::shared_ptr<FrameScaler::ResamplerCache> resamplers)
    : m_scaler(size, std::move(resamplers))
{
}

bool FrameHandOff::ShowFirst(SamplePtr sample)
{
    if (!sample)
        return false;
    if (!TakeFrame(sample.get())) {
        m_first = std::move(sample); // tried again at the first Take
        return false;
    }
    m_shownFirst.reset(gst_buffer_ref(gst_sample_get_buffer(sample.get())));
    return true;
}

FrameStatus FrameHandOff::Take(const VideoOutput& output)
{
    // The first frame is shown as soon as it is decoded, without waiting for the clock to start
    // and the sound's latency to pass: the frame after a "+" comes that much sooner. When the
    // clock reaches it, the same buffer comes once more and is passed over.
    if (SamplePtr first = std::move(m_first); first && !m_shownFirst) {
        if (!BeforeStart(first.get()) && TakeFrame(first.get())) {
            m_shownFirst.reset(gst_buffer_ref(gst_sample_get_buffer(first.get())));
            return FrameStatus::NewFrame;
        }
    }
    if (SamplePtr sample = output.TakeSample()) {
        const bool again = m_shownFirst && gst_sample_get_buffer(sample.get()) == m_shownFirst.get();
        m_shownFirst.reset();
        if (again || BeforeStart(sample.get())) {
            m_lateSince = 0;
            return FrameStatus::Late;
        }
        if (TakeFrame(sample.get()))
            return FrameStatus::NewFrame;
    } else if (!output.Ended()) {
        const gint64 now = g_get_monotonic_time();
        if (m_lateSince == 0)
            m_lateSince = now;
        if (now - m_lateSince < gint64(GST_TIME_AS_USECONDS(FrameBound)))
            return FrameStatus::Late;
    }
    return FrameStatus::Ended;
}

bool FrameHandOff::BeforeStart(GstSample* sample) const
{
    if (!GST_CLOCK_TIME_IS_VALID(m_startAt))
        return false;
    const GstClockTime end = FramePosition(sample, FrameEdge::End);
    return GST_CLOCK_TIME_IS_VALID(end) && end <= m_startAt;
}

bool FrameHandOff::TakeFrame(GstSample* sample)
{
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (!caps || !buffer)
        return false;
    if (caps != m_caps.get()) {
        if (!gst_video_info_from_caps(&m_info, caps))
            return false;
        m_caps.reset(gst_caps_ref(caps));
    }
    // Mapped with the buffer's own plane offsets, strides and size (its video meta).
    GstVideoFrame frame { };
    if (!gst_video_frame_map(&frame, &m_info, buffer, GST_MAP_READ))
        return false;
    if (const GstVideoCropMeta* crop = gst_buffer_get_video_crop_meta(buffer))
        Crop(frame, *crop);
    QImage image = Scale(m_scaler, frame);
    gst_video_frame_unmap(&frame);
    if (image.isNull())
        return false;
    m_frame = std::move(image);
    m_lateSince = 0;
    m_nextPosition = FramePosition(sample, FrameEdge::End);
    return true;
}

} // namespace platform::gst
