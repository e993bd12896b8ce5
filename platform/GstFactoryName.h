#pragma once

// The old path of platform/gst/GstFactoryName.h, for platform/gst/GstDecoderChoice.cpp only
// (see platform/GstDecoderChoice.h); goes with that header.
#include "platform/gst/GstFactoryName.h"
