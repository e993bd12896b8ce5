#pragma once

#include "platform/MediaStream.h"

#include <memory>

// The media layer over GStreamer: one playbin per stream, the video ending in an appsink that
// hands BGRx frames already scaled to the requested size, the sound on the default output.
namespace platform {

// Needs an initialised MediaRuntime. The streams it makes may outlive the factory.
std::unique_ptr<MediaStreamFactory> CreateGstMediaStreamFactory();

} // namespace platform
