#pragma once

#include "platform/FrameScaler.h"
#include "platform/LoopWake.h"
#include "platform/MediaStream.h"
#include "platform/gst/BusReader.h"
#include "platform/gst/FrameHandOff.h"
#include "platform/gst/GstPtr.h"
#include "platform/gst/GstStateChange.h"
#include "platform/gst/PlaybinSetup.h"
#include "platform/gst/SoundOutput.h"
#include "platform/gst/VideoOutput.h"

#include <memory>
#include <optional>
#include <string>

// One clip in one playbin: its open (the preroll, the start position), its run and its
// tear-down. Its parts: PlaybinSetup (the pipeline and every change to its elements),
// VideoOutput and SoundOutput, BusReader, FrameHandOff (the frames to the caller) and
// StartPosition.
namespace platform::gst {

class GstMediaStream final : public MediaStream {
public:
    GstMediaStream(SoundStream sound, std::shared_ptr<FrameScaler::ResamplerCache> resamplers);
    ~GstMediaStream() override;

    GstMediaStream(const GstMediaStream&) = delete;
    GstMediaStream& operator=(const GstMediaStream&) = delete;

    void AddVideoStream(const VideoDevice* device, QSize frameSize) override;
    void AddAudioStream() override;
    void OpenFile(const std::string& path) override;
    OpenStatus WaitForOpen() override;
    // As WaitForOpen, without waiting: for an open that goes on between frames.
    OpenStatus PollOpen() { return Open(0); }
    void PrepareVideo() override;
    void Run() override;
    FrameStatus Update() override;
    QImage CurrentFrame() const override { return m_frames ? m_frames->Current() : QImage(); }
    void Stop() override;

    // The clip is to start at position (stream time) rather than at its beginning: called
    // before OpenFile. The open then ends once it has prerolled there.
    void StartAt(GstClockTime position);
    // True once the clip has ended because its sound failed while it played (the sound server
    // dropped the stream, a sound decoder error): the picture could go on without it.
    bool SoundLost() const { return m_soundLost; }
    // Where the clip would go on after the current frame (stream time); none before a frame.
    GstClockTime NextFramePosition() const { return m_frames ? m_frames->NextPosition() : GST_CLOCK_TIME_NONE; }

private:
    enum class State { Created, Opening, Opened, Prepared, Running, Ended };

    // The pipeline's state changes, on a thread pool, one after the other.
    void ChangeState(GstState state);
    OpenStatus Open(GstClockTime slice);
    // Takes the open's messages for up to slice: true once it has prerolled where it is to start.
    bool PrerollDone(GstClockTime slice);
    // Once prerolled: true when the clip stands where it is to start, else moves it there.
    bool Positioned();
    void CheckVideo();
    [[noreturn]] void FailOpen(int32_t code, const std::string& text);
    // Takes the pipeline down; one still opening first lets its preroll end, within a bound.
    void GoDown();

    const std::shared_ptr<LoopWake> m_wake = std::make_shared<LoopWake>();
    const std::shared_ptr<FrameScaler::ResamplerCache> m_resamplers;
    ElementPtr m_pipeline;
    std::optional<BusReader> m_bus;
    std::optional<SoundOutput> m_sound;
    std::optional<VideoOutput> m_video;
    std::optional<FrameHandOff> m_frames; // made once the area's size is known
    std::shared_ptr<StateChange> m_change; // the pipeline's latest
    GstState m_target = GST_STATE_NULL;    // what it was asked for last
    State m_state = State::Created;
    gint64 m_openStart = 0; // monotonic time
    bool m_missingPlugin = false;
    GstClockTime m_startAt = GST_CLOCK_TIME_NONE; // a start past the beginning
    int m_seeks = 0;                              // seeks made for it
    bool m_stepped = false;                       // stepped forward to it
    bool m_seeking = false;                       // a seek or step is under way
    bool m_soundLost = false;
};

} // namespace platform::gst
