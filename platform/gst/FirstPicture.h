#pragma once

#include "platform/FirstPictureMaker.h"

#include <memory>

// First pictures made by GStreamer: per clip a playbin without sound, prerolled in the
// background, its first frame stretched by FrameScaler as playback stretches it (on the
// maker's one PictureStretcher thread), then taken down on the state-change pool.
namespace platform::gst {

// Needs an initialised MediaRuntime and a QCoreApplication (done is posted to its thread).
std::unique_ptr<FirstPictureMaker> CreateFirstPictureMaker();

} // namespace platform::gst
