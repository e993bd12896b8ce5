#pragma once

#include <QImage>
#include <QSize>

#include <functional>
#include <memory>
#include <string>

// A clip's first picture made ahead of its playback, in the background: the file opened
// without sound, its first frame decoded by the decoders playback would choose and stretched
// as playback stretches it, then the pipeline taken down. A step to that clip can so show its
// first picture at once, while its playback opens. Such a picture belongs to no playback. The
// GStreamer implementation lives in gst/FirstPicture; tests may substitute a fake.
namespace platform {

class FirstPictureJob {
public:
    enum class State {
        Working, // still opening the file
        Ready,   // Picture() holds the first frame
        Failed,  // the file gives no picture (it cannot be opened, it has no video)
    };

    // Releasing a job cancels it: whatever it still runs goes down in the background.
    virtual ~FirstPictureJob() = default;

    // Never waits.
    virtual State Poll() = 0;

    // Once Ready: the first frame, RGB32 of the size asked for, with pixels of its own.
    virtual QImage Picture() const = 0;
};

class FirstPictureMaker {
public:
    virtual ~FirstPictureMaker() = default;

    // Starts making the first picture of the file at path (the file system's bytes) stretched
    // over size. done runs later on the calling thread, from its event loop, once Poll answers
    // Ready or Failed, unless the job has been released by then. Never throws: a job that
    // cannot even start answers Failed.
    virtual std::unique_ptr<FirstPictureJob> Start(const std::string& path, QSize size,
                                                   std::function<void()> done) = 0;
};

} // namespace platform
