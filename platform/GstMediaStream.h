#pragma once

#include "platform/FirstPictureMaker.h"
#include "platform/MediaStream.h"

#include <memory>

// The media layer over GStreamer: one playbin per stream, the video ending in an appsink that
// hands over the decoder's YUV pictures, stretched to the requested size and converted to RGB
// by FrameScaler; the sound on the default output.
namespace platform {

// Needs an initialised MediaRuntime. The streams it makes may outlive the factory.
std::unique_ptr<MediaStreamFactory> CreateGstMediaStreamFactory();

// First pictures made ahead by the same layer (per clip a playbin without sound, its first frame
// stretched as playback stretches it). Needs an initialised MediaRuntime and a
// QCoreApplication (done is posted to its thread).
std::unique_ptr<FirstPictureMaker> CreateGstFirstPictureMaker();

} // namespace platform
