#pragma once

#include "platform/FrameScaler.h"

#include <gst/video/video.h>

#include <optional>

// A mapped GStreamer picture handed to FrameScaler.
namespace platform::gst {

// frame's planes and what its caps signal (matrix, range, chroma siting); none when it is not
// I420 or I420_10LE.
std::optional<YuvPicture> PictureOf(const GstVideoFrame& frame);

// frame stretched by scaler; null when it is neither I420 nor I420_10LE (FrameScaler::Scale).
QImage Scale(FrameScaler& scaler, const GstVideoFrame& frame);

} // namespace platform::gst
