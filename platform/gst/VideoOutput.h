#pragma once

#include "platform/LoopWake.h"
#include "platform/gst/GstPtr.h"

#include <memory>

// playbin's video sink: a bin that hands the decoder's pictures over as they are (planar YUV,
// deinterlaced where marked interlaced) through an appsink, one at a time, each when it is due
// by the pipeline clock.
namespace platform::gst {

class VideoOutput {
public:
    // The bin's name: playbin's queue before it is known by it.
    static constexpr char BinName[] = "video-out";

    // wake is woken for every picture, the end of the stream and the first picture. Throws
    // EOleSysError when an element is missing.
    explicit VideoOutput(std::shared_ptr<LoopWake> wake);

    VideoOutput(const VideoOutput&) = delete;
    VideoOutput& operator=(const VideoOutput&) = delete;

    // For playbin's "video-sink".
    GstElement* Bin() const { return m_bin.get(); }

    // The picture the sink prerolled on, once: null before it has one, and after it was taken.
    SamplePtr TakePreroll() const;
    // The next picture that is due; null when none has come.
    SamplePtr TakeSample() const;
    bool Ended() const;
    // The caps the sink negotiated; null before.
    CapsPtr Caps() const;

    // True for the message the sink posts when its first picture has come (the open's wait on
    // the bus ends for it, so that the picture is shown while the sound output still prerolls).
    static bool IsFirstPicture(GstMessage* message);
    // The allocation answer of the appsink (the list's change for it): pictures aligned for
    // FrameScaler, video and crop meta, their memory from a PictureAllocator.
    static void AnswerAllocation(GstElement* appsink);

private:
    ElementPtr m_bin;
    ElementPtr m_sink; // the appsink in m_bin
};

} // namespace platform::gst
