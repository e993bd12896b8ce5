#pragma once

#include "platform/NearestColumns.h"

#include <gst/video/video.h>

#include <QImage>
#include <QSize>

#include <cstdint>
#include <vector>

namespace platform {

// Stretches decoded 4:2:0 pictures (I420) of any size over one fixed RGB32 frame size: nearest
// neighbour in YUV, row by row, then one conversion to RGB with the picture's own colour
// matrix. Frames are written into a small set of reused images: one still held elsewhere (the
// window keeps the frame it shows) is never written to.
class FrameScaler {
public:
    explicit FrameScaler(QSize size);

    // The picture stretched over size; null when frame is not I420 or size is empty.
    QImage Scale(const GstVideoFrame& frame);

private:
    QImage& FreeImage();

    QSize m_size;
    NearestColumns m_luma;
    NearestColumns m_chroma;
    std::vector<uint8_t> m_rows; // one resampled Y, U and V row
    QImage m_images[2];
    int m_last = 0;
};

} // namespace platform
