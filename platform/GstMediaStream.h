#pragma once

#include "platform/MediaStream.h"

#include <memory>

// The media layer over GStreamer: one playbin per stream, the video ending in an appsink that
// hands over the decoder's YUV pictures, stretched to the requested size and converted to RGB
// by FrameScaler; the sound on the default output.
namespace platform {

// Needs an initialised MediaRuntime. The streams it makes may outlive the factory.
std::unique_ptr<MediaStreamFactory> CreateGstMediaStreamFactory();

} // namespace platform
