#pragma once

#include "platform/FrameScaler.h"
#include "platform/MediaStream.h"
#include "platform/gst/GstPtr.h"
#include "platform/gst/VideoOutput.h"

#include <gst/video/video.h>

#include <QImage>
#include <QSize>

#include <memory>
#include <optional>

// The frames a stream hands its caller: each picture the video output gives, stretched into
// the current frame, in order, with the first one shown before the clock runs.
namespace platform::gst {

enum class FrameEdge { Start, End };

// The stream time where the sample's picture starts or ends; none when it has no time.
GstClockTime FramePosition(GstSample* sample, FrameEdge edge);

class FrameHandOff {
public:
    // resamplers: shared with the other streams of the process, for a quicker first frame.
    FrameHandOff(QSize size, std::shared_ptr<FrameScaler::ResamplerCache> resamplers);

    // Frames that end before position (stream time) are passed over.
    void StartAt(GstClockTime position) { m_startAt = position; }

    // The first picture, shown while the open goes on: true when it became the current frame.
    bool ShowFirst(SamplePtr sample);
    // The picture the open ended on, shown at the first Take.
    void KeepFirst(SamplePtr sample) { m_first = std::move(sample); }
    // True once a first picture is shown or kept.
    bool HasFirst() const { return m_first || m_shownFirst; }

    // Once running: the next frame, if it has come (see MediaStream::Update).
    FrameStatus Take(const VideoOutput& output);

    QImage Current() const { return m_frame; }
    GstClockTime NextPosition() const { return m_nextPosition; }

private:
    bool TakeFrame(GstSample* sample);
    bool BeforeStart(GstSample* sample) const;

    FrameScaler m_scaler;
    GstVideoInfo m_info { };
    CapsPtr m_caps; // the caps m_info was read from
    QImage m_frame;
    SamplePtr m_first;      // the open's last picture, not yet shown
    BufferPtr m_shownFirst; // shown before the clock ran: passed over when the clock brings it
    GstClockTime m_startAt = GST_CLOCK_TIME_NONE;
    GstClockTime m_nextPosition = GST_CLOCK_TIME_NONE;
    gint64 m_lateSince = 0; // monotonic time of the first Late in a row; 0 when a frame came
};

} // namespace platform::gst
