#include "platform/FrameScaler.h"

#include <libyuv/convert_argb.h>

#include <QtGlobal>

namespace platform {

// libyuv's ARGB is B, G, R, A in memory, which is QImage's RGB32 only on little-endian hosts.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);

namespace {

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

    // Row by row: each target row is picked and resampled in YUV, a quarter of the bytes of
    // RGB, then converted once, while its few hundred bytes are still in the cache.
    const int chromaWidth = HalfUp(m_size.width());
    if (m_luma.From() != width || m_luma.To() != m_size.width()) {
        m_luma = NearestColumns(width, m_size.width());
        m_chroma = NearestColumns(HalfUp(width), chromaWidth);
    }
    m_rows.resize(size_t(m_size.width()) + 2 * size_t(chromaWidth));
    uint8_t* const lumaRow = m_rows.data();
    uint8_t* const uRow = lumaRow + m_size.width();
    uint8_t* const vRow = uRow + chromaWidth;
    const uint8_t* scaledU = nullptr;
    const uint8_t* scaledV = nullptr;
    int chromaSource = -1;
    for (int row = 0; row < m_size.height(); ++row) {
        const int lumaSource = NearestSource(row, height, m_size.height());
        const uint8_t* scaledY = m_luma.Row(y + ptrdiff_t(lumaSource) * yStride, lumaRow);
        // A target chroma row serves two target rows, as in a scaled 4:2:0 picture.
        const int nextChroma = NearestSource(row / 2, HalfUp(height), HalfUp(m_size.height()));
        if (nextChroma != chromaSource) {
            chromaSource = nextChroma;
            scaledU = m_chroma.Row(u + ptrdiff_t(chromaSource) * uStride, uRow);
            scaledV = m_chroma.Row(v + ptrdiff_t(chromaSource) * vStride, vRow);
        }
        if (libyuv::I420ToARGBMatrix(scaledY, 0, scaledU, 0, scaledV, 0,
                                     pixels + ptrdiff_t(row) * pixelStride, pixelStride, matrix,
                                     m_size.width(), 1) != 0)
            return { };
    }
    return Image();
}

} // namespace platform
