/*
 * Forwards the calls of a media stream to an inner GstMediaStream, which it replaces with one that
 * ignores sound when the sound fails. That can happen in WaitForOpen, or in Update, which then
 * opens the replacement step by step over later calls. The path, device and frame size are kept
 * from the first setup so that the replacement can be given the same.
 */
#include "platform/gst/SoundOptionalStream.h"

#include "platform/Errors.h"
#include "platform/gst/GstErrorText.h"

#include <QtCore/QDebug>

namespace platform::gst {

// m_resamplers is declared before m_stream, so it is already filled when the first stream is given
// it.
SoundOptionalStream::SoundOptionalStream(std::shared_ptr<FrameScaler::ResamplerCache> resamplers)
    : m_resamplers(std::move(resamplers)),
      m_stream(std::make_unique<GstMediaStream>(SoundStream::Decoded, m_resamplers))
{
}

void SoundOptionalStream::AddVideoStream(const VideoDevice* device, QSize frameSize)
{
    // Kept as a plain pointer and used again for a replacement, so the device must outlive this
    // object.
    m_device = device;
    m_frameSize = frameSize;
    m_stream->AddVideoStream(device, frameSize);
}

void SoundOptionalStream::OpenFile(const std::string& path)
{
    m_path = path;
    m_stream->OpenFile(path);
}

OpenStatus SoundOptionalStream::WaitForOpen()
{
    try {
        return m_stream->WaitForOpen();
    } catch (const EOleSysError& error) {
        if (error.ErrorCode() != SoundFailed)
            throw;
        qWarning("media: the clip plays without sound: %s", error.Message().c_str());
    }
    // The caller gets Opening and has to wait again, this time on the replacement.
    OpenWithoutSound(GST_CLOCK_TIME_NONE);
    return OpenStatus::Opening;
}

FrameStatus SoundOptionalStream::Update()
{
    if (m_resuming)
        return Resume();
    const FrameStatus status = m_stream->Update();
    if (status != FrameStatus::Ended || !m_stream->SoundLost())
        return status;
    qWarning("media: the clip goes on without sound");
    // The frame and position must be taken before OpenWithoutSound, which destroys the stream that
    // holds them.
    m_shown = m_stream->CurrentFrame();
    const GstClockTime position = m_stream->NextFramePosition();
    try {
        OpenWithoutSound(position);
    } catch (const EOleSysError& error) {
        qWarning("media: %s", error.Message().c_str());
        return FrameStatus::Ended;
    }
    m_resuming = true;
    return FrameStatus::Late;
}

QImage SoundOptionalStream::CurrentFrame() const
{
    QImage frame = m_stream->CurrentFrame();
    // The old frame covers the gap until the replacement has one of its own.
    return frame.isNull() ? m_shown : frame;
}

void SoundOptionalStream::OpenWithoutSound(GstClockTime position)
{
    m_stream = std::make_unique<GstMediaStream>(SoundStream::Ignored, m_resamplers);
    m_stream->AddVideoStream(m_device, m_frameSize);
    // The start position is given before the file is opened. No audio stream is added here, unlike
    // in a stream set up by the caller.
    m_stream->StartAt(position);
    m_stream->OpenFile(m_path);
}

FrameStatus SoundOptionalStream::Resume()
{
    try {
        if (m_stream->PollOpen() == OpenStatus::Opening)
            return FrameStatus::Late;
        // The caller has only been told Late, so the replacement is prepared and started here on
        // its behalf.
        m_stream->PrepareVideo();
        m_stream->Run();
    } catch (const EOleSysError& error) {
        qWarning("media: %s", error.Message().c_str());
        m_resuming = false;
        return FrameStatus::Ended;
    }
    m_resuming = false;
    return m_stream->Update();
}

} // namespace platform::gst
