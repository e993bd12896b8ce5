#pragma once

#include "platform/MediaErrors.h"

#include <QImage>
#include <QSize>

#include <memory>
#include <string>

// The media layer as clip playback sees it: one MediaStream per playback, its steps in the
// order playback calls them. The GStreamer implementation lives in GstMediaStream; tests may
// substitute a fake. All calls are made on the user-interface thread.
namespace platform {

class VideoDevice;

enum class FrameStatus {
    NewFrame, // a new frame is current
    Late,     // none yet within a short slice (~50 ms); ask again
    Ended,    // end of the clip, an error, or no frame for a long bound
};

class MediaStream {
public:
    virtual ~MediaStream() = default;

    // The video branch, delivering frames of frameSize (stretched, aspect ratio not kept) on
    // device. Throws EOleSysError, also when device is null.
    virtual void AddVideoStream(const VideoDevice* device, QSize frameSize) = 0;

    // Sound to the default audio output. Throws EOleSysError when no audio output can be
    // opened; the stream then plays silently if the caller goes on.
    virtual void AddAudioStream() = 0;

    // Opens the file (path as the file system's bytes) and prerolls it. Throws EOleSysError
    // when the file is not a regular file or the decoders cannot open it or find no video.
    // Never hangs: every wait has a bound.
    virtual void OpenFile(const std::string& path) = 0;

    // Looks up the opened video stream and its frame format. Throws EOleSysError when no file
    // was opened.
    virtual void PrepareVideo() = 0;

    // Starts playing (sound and clock). Throws EOleSysError.
    virtual void Run() = 0;

    // Waits a short slice for the next frame, which arrives when it is due by the pipeline
    // clock. Late leaves the caller free to handle events while the clock stalls (a slow sound
    // server). After Ended the current frame stays as it was.
    virtual FrameStatus Update() = 0;

    // The current frame (Format_RGB32, frameSize), as a new QImage (cache key) for each frame.
    // Its copies share the stream's pixels, which the next frame overwrites: a copy shows the
    // newest frame (QImage::copy() keeps one as it is), and stays valid after the stream is
    // gone. Null before the first frame.
    virtual QImage CurrentFrame() const = 0;

    // Stops the stream (result not tested).
    virtual void Stop() = 0;
};

// Makes the stream objects of one playback. Throws EOleSysError when they cannot be made.
class MediaStreamFactory {
public:
    virtual ~MediaStreamFactory() = default;
    virtual std::unique_ptr<MediaStream> Create() = 0;
};

} // namespace platform
