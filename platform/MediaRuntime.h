#pragma once

namespace platform {

// The media framework's lifetime in the process: initialised before the window is made,
// shut down at the very end, after every pipeline and frame is gone (unless a pipeline is
// still stuck going down a second later: the process then ends without it). One instance per
// process, on the main thread.
class MediaRuntime {
public:
    // Takes GStreamer's own options (--gst-debug=...) out of the arguments. Throws
    // EOleSysError when GStreamer cannot be initialised.
    MediaRuntime(int& argc, char**& argv);
    ~MediaRuntime();

    MediaRuntime(const MediaRuntime&) = delete;
    MediaRuntime& operator=(const MediaRuntime&) = delete;
};

} // namespace platform
