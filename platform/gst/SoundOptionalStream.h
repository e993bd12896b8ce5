#pragma once

#include "platform/FrameScaler.h"
#include "platform/MediaStream.h"
#include "platform/gst/GstMediaStream.h"

#include <memory>
#include <string>

// The stream the factory makes: sound that cannot be played costs the sound, not the clip. When
// the open fails because of the sound stream (no frames in it, a decoder error, an output that
// does not answer), a new pipeline opens the file again without sound; the first one goes down
// in the background, however long that takes. When the sound fails while the clip plays (the
// sound server drops the stream, a decoder error), the picture goes on the same way from the
// frame after the current one, which stays shown meanwhile.
namespace platform::gst {

class SoundOptionalStream final : public MediaStream {
public:
    explicit SoundOptionalStream(std::shared_ptr<FrameScaler::ResamplerCache> resamplers);

    void AddVideoStream(const VideoDevice* device, QSize frameSize) override;
    void AddAudioStream() override { m_stream->AddAudioStream(); }
    void OpenFile(const std::string& path) override;
    OpenStatus WaitForOpen() override;
    void PrepareVideo() override { m_stream->PrepareVideo(); }
    void Run() override { m_stream->Run(); }
    FrameStatus Update() override;
    QImage CurrentFrame() const override;
    void Stop() override { m_stream->Stop(); }

private:
    // A new pipeline that opens the file without sound, from position (stream time) when valid.
    void OpenWithoutSound(GstClockTime position);
    // The open of a clip that goes on without sound, a step each time the caller asks for a
    // frame; a failure ends the clip, its last frame still shown.
    FrameStatus Resume();

    std::shared_ptr<FrameScaler::ResamplerCache> m_resamplers;
    std::unique_ptr<GstMediaStream> m_stream;
    bool m_resuming = false;
    QImage m_shown; // the frame shown when the sound failed
    const VideoDevice* m_device = nullptr;
    QSize m_frameSize;
    std::string m_path;
};

} // namespace platform::gst
