#pragma once

// The old path of platform/gst/GstDecoderChoice.h, which platform/gst/GstDecoderChoice.cpp
// still includes: that file is being rewritten on another branch and is left byte for byte as
// it was until the rewrite lands; this header goes with it.
#include "platform/gst/GstDecoderChoice.h"
