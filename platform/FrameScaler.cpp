#include "platform/FrameScaler.h"

#include <libyuv/convert_argb.h>
#include <libyuv/scale.h>

#include <QtGlobal>

namespace platform {

// libyuv's ARGB is B, G, R, A in memory, which is QImage's RGB32 only on little-endian hosts.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);

namespace {

// Bilinear: on fine detail (SSIM against a lanczos scale) it matched libyuv's box filter on
// PAL pictures and beat it on HD ones, at less CPU.
constexpr libyuv::FilterMode Filter = libyuv::kFilterBilinear;

const libyuv::YuvConstants* Matrix(const GstVideoColorimetry& colorimetry)
{
    const bool full = colorimetry.range == GST_VIDEO_COLOR_RANGE_0_255;
    switch (colorimetry.matrix) {
    case GST_VIDEO_COLOR_MATRIX_BT709:
    case GST_VIDEO_COLOR_MATRIX_SMPTE240M:
        return full ? &libyuv::kYuvF709Constants : &libyuv::kYuvH709Constants;
    case GST_VIDEO_COLOR_MATRIX_BT2020:
        return full ? &libyuv::kYuvV2020Constants : &libyuv::kYuv2020Constants;
    default:
        return full ? &libyuv::kYuvJPEGConstants : &libyuv::kYuvI601Constants;
    }
}

int HalfUp(int value) { return (value + 1) / 2; }

} // namespace

FrameScaler::FrameScaler(QSize size) : m_size(size) { }

uint8_t* FrameScaler::Pixels()
{
    if (!m_pixels)
        m_pixels.reset(new uint8_t[size_t(Stride()) * size_t(m_size.height())]);
    return m_pixels.get();
}

QImage FrameScaler::Image() const
{
    // Each image holds a share of the buffer, given back when Qt drops the image's last copy.
    return QImage(m_pixels.get(), m_size.width(), m_size.height(), Stride(), QImage::Format_RGB32,
                  [](void* share) { delete static_cast<std::shared_ptr<uint8_t[]>*>(share); },
                  new std::shared_ptr<uint8_t[]>(m_pixels));
}

QImage FrameScaler::Scale(const GstVideoFrame& frame)
{
    if (m_size.isEmpty() || GST_VIDEO_FRAME_FORMAT(&frame) != GST_VIDEO_FORMAT_I420)
        return { };
    const int width = GST_VIDEO_FRAME_WIDTH(&frame);
    const int height = GST_VIDEO_FRAME_HEIGHT(&frame);
    if (width <= 0 || height <= 0)
        return { };
    const auto* y = static_cast<const uint8_t*>(GST_VIDEO_FRAME_COMP_DATA(&frame, 0));
    const auto* u = static_cast<const uint8_t*>(GST_VIDEO_FRAME_COMP_DATA(&frame, 1));
    const auto* v = static_cast<const uint8_t*>(GST_VIDEO_FRAME_COMP_DATA(&frame, 2));
    const int yStride = GST_VIDEO_FRAME_COMP_STRIDE(&frame, 0);
    const int uStride = GST_VIDEO_FRAME_COMP_STRIDE(&frame, 1);
    const int vStride = GST_VIDEO_FRAME_COMP_STRIDE(&frame, 2);
    const libyuv::YuvConstants* matrix = Matrix(GST_VIDEO_INFO_COLORIMETRY(&frame.info));
    uint8_t* const pixels = Pixels();
    const int pixelStride = int(Stride());

    if (width == m_size.width() && height == m_size.height()) {
        if (libyuv::I420ToARGBMatrix(y, yStride, u, uStride, v, vStride, pixels, pixelStride,
                                     matrix, width, height) != 0)
            return { };
        return Image();
    }

    const int targetWidth = m_size.width();
    const int targetHeight = m_size.height();
    const int chromaWidth = HalfUp(targetWidth);
    const int chromaHeight = HalfUp(targetHeight);
    const size_t lumaBytes = size_t(targetWidth) * size_t(targetHeight);
    const size_t chromaBytes = size_t(chromaWidth) * size_t(chromaHeight);
    m_planes.resize(lumaBytes + 2 * chromaBytes); // once: the size never changes
    uint8_t* const scaledY = m_planes.data();
    uint8_t* const scaledU = scaledY + lumaBytes;
    uint8_t* const scaledV = scaledU + chromaBytes;
    if (libyuv::I420Scale(y, yStride, u, uStride, v, vStride, width, height,
                          scaledY, targetWidth, scaledU, chromaWidth, scaledV, chromaWidth,
                          targetWidth, targetHeight, Filter) != 0
        || libyuv::I420ToARGBMatrix(scaledY, targetWidth, scaledU, chromaWidth, scaledV,
                                    chromaWidth, pixels, pixelStride, matrix, targetWidth,
                                    targetHeight) != 0)
        return { };
    return Image();
}

} // namespace platform
