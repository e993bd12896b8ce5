#pragma once

#include <gst/video/video.h>

#include <QImage>
#include <QSize>

#include <cstdint>
#include <memory>
#include <vector>

struct SwsContext;

namespace platform {

// Stretches decoded 4:2:0 pictures (I420) of any size over one fixed RGB32 frame size: each
// plane resampled by libswscale (bicubic luma: its filter widens with the downscale ratio, so
// HD pictures keep fine detail without false patterns) into a picture of that size, then one
// conversion to RGB with the picture's own colour matrix (libyuv). Every frame is written in
// place into one buffer, which each returned image shares: an image kept from an earlier call
// (the window's) shows the newest frame once the next is scaled, and the buffer lives as long
// as any of them. The caller shows each frame before scaling the next, on the same thread, so
// nothing ever shows a frame half written.
class FrameScaler {
public:
    explicit FrameScaler(QSize size);

    // The picture stretched over size; null when frame is not I420 or size is empty. Each call
    // returns a new image (a new cache key) over the same pixels.
    QImage Scale(const GstVideoFrame& frame);

private:
    qsizetype Stride() const { return qsizetype(m_size.width()) * 4; } // bytes per RGB32 row
    uint8_t* Pixels();
    QImage Image() const;
    // The resampler from width x height to m_size, made again only when the source size changes.
    SwsContext* Resampler(int width, int height);

    struct SwsContextFree {
        void operator()(SwsContext* context) const;
    };

    QSize m_size;
    std::unique_ptr<SwsContext, SwsContextFree> m_resampler;
    std::vector<uint8_t> m_planes; // the picture at size in I420: Y, U, V
    std::shared_ptr<uint8_t[]> m_pixels; // RGB32, rows of Stride() bytes
};

} // namespace platform
