#pragma once

#include "platform/MediaErrors.h"

#include <QImage>
#include <QSize>

#include <memory>
#include <string>

// The media layer as clip playback sees it: one MediaStream per playback, its steps in the
// order playback calls them. The GStreamer implementation lives in GstMediaStream; tests may
// substitute a fake. All calls are made on the user-interface thread, and none of them waits
// without a bound on the decoders or the sound server: a stream that is stuck is left to go
// down in the background when it is released. Update does not wait at all: the caller waits in
// the event loop of the thread that made the stream, which the stream wakes
// (QAbstractEventDispatcher::wakeUp) when a frame, the end of the clip or an error comes.
namespace platform {

class VideoDevice;

enum class FrameStatus {
    NewFrame, // a new frame is current
    Late,     // none yet; ask again after a wait in the event loop
    Ended,    // end of the clip, an error, or no frame for a long bound
};

enum class OpenStatus {
    Opened,  // prerolled, with a video stream
    Opening, // not yet within a short slice (~50 ms); ask again
};

class MediaStream {
public:
    virtual ~MediaStream() = default;

    // The video branch, delivering frames of frameSize (stretched, aspect ratio not kept) on
    // device. Throws EOleSysError, also when device is null.
    virtual void AddVideoStream(const VideoDevice* device, QSize frameSize) = 0;

    // Sound to the default audio output. Throws EOleSysError when no audio output can be
    // opened or the sound server does not answer within a second; the stream then plays
    // silently if the caller goes on.
    virtual void AddAudioStream() = 0;

    // Starts opening the file (path as the file system's bytes): it prerolls while the caller
    // asks WaitForOpen. Throws EOleSysError at once when the file is not a regular file.
    virtual void OpenFile(const std::string& path) = 0;

    // Waits a short slice for the open OpenFile started. Opening leaves the caller free to
    // handle events while a slow source or sound server holds the preroll back; a caller that
    // gives up simply releases the stream. Throws EOleSysError when the decoders cannot open
    // the file or find no video in it, or it has not prerolled within a bound (10 s). A sound
    // stream that cannot be played (no frames in it, a decoder error, an output that has not
    // answered for 3 s) is dropped: the file opens again without sound. The first frame may
    // become current (CurrentFrame) while the open goes on, to be shown at once; Update then
    // does not deliver it again.
    virtual OpenStatus WaitForOpen() = 0;

    // Looks up the opened video stream and its frame format. Throws EOleSysError when no file
    // was opened (WaitForOpen has not returned Opened).
    virtual void PrepareVideo() = 0;

    // Starts playing (sound and clock). Throws EOleSysError.
    virtual void Run() = 0;

    // Takes the next frame if it has come: frames come when they are due by the pipeline
    // clock, so Late is the usual answer between two frames, and also while the clock stalls
    // (a slow sound server). Every frame up to the clip's last is delivered, unless it came
    // later than its time plus a small tolerance (after a stall). Sound that fails while the
    // clip plays (the sound server drops the stream, a decoder error) costs the sound only: the
    // file opens again without it and goes on from the next frame, Late meanwhile. After Ended
    // the current frame stays as it was.
    virtual FrameStatus Update() = 0;

    // The current frame (Format_RGB32, frameSize), as a new QImage (cache key) for each frame.
    // Its copies share the stream's pixels, which the next frame overwrites: a copy shows the
    // newest frame (QImage::copy() keeps one as it is), and stays valid after the stream is
    // gone. Null before the first frame.
    virtual QImage CurrentFrame() const = 0;

    // Stops the stream (result not tested). Waits a short bound at most: a stream whose sound
    // server does not answer goes on going down in the background.
    virtual void Stop() = 0;
};

// Makes the stream objects of one playback. Throws EOleSysError when they cannot be made.
class MediaStreamFactory {
public:
    virtual ~MediaStreamFactory() = default;
    virtual std::unique_ptr<MediaStream> Create() = 0;
};

} // namespace platform
