#pragma once

#include <memory>

namespace platform {

// The process-wide video-surface device: proof that the media framework is initialised and
// that every element a playback needs is installed. Made at window creation, released at its
// destruction.
class VideoDevice {
public:
    // Throws EOleSysError naming what is missing.
    static std::unique_ptr<VideoDevice> Create();
    ~VideoDevice();

private:
    VideoDevice() = default;
};

// The process-wide device; empty until the window creates it and after it is released.
extern std::unique_ptr<VideoDevice> DirectDrawObject;

} // namespace platform
