#include "platform/FrameScaler.h"

#include <libyuv/convert_argb.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <QtGlobal>

namespace platform {

// libyuv's ARGB is B, G, R, A in memory, which is QImage's RGB32 only on little-endian hosts.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);

namespace {

// Bicubic for luma, bilinear for chroma (swscale widens both with the downscale ratio). On fine
// detail (luma SSIM against a lanczos scale to 704x480) it gave 0.999 on PAL and 0.975 on HD
// pictures, where libyuv's bilinear gave 0.991 and 0.845, swscale's bilinear and area filters
// stayed below 0.94 on HD, and bicubic chroma cost a quarter more instructions on HD for the
// same luma. It also costs fewer instructions than libyuv's bilinear on PAL pictures.
constexpr int Filter = SWS_BICUBLIN;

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

// Rows of the scaled planes start 32-byte aligned, so swscale's SIMD writes whole vectors.
int Aligned(int bytes) { return (bytes + 31) & ~31; }

} // namespace

FrameScaler::FrameScaler(QSize size) : m_size(size) { }

void FrameScaler::SwsContextFree::operator()(SwsContext* context) const { sws_freeContext(context); }

SwsContext* FrameScaler::Resampler(int width, int height)
{
    // Gives back the context it is passed while the sizes stay the same; otherwise frees it and
    // makes one for the new size (null when swscale cannot scale it).
    m_resampler.reset(sws_getCachedContext(m_resampler.release(), width, height, AV_PIX_FMT_YUV420P,
                                           m_size.width(), m_size.height(), AV_PIX_FMT_YUV420P,
                                           Filter, nullptr, nullptr, nullptr));
    return m_resampler.get();
}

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

    SwsContext* const resampler = Resampler(width, height);
    if (!resampler)
        return { };
    const int targetWidth = m_size.width();
    const int targetHeight = m_size.height();
    const int lumaStride = Aligned(targetWidth);
    const int chromaStride = Aligned(HalfUp(targetWidth));
    const size_t lumaBytes = size_t(lumaStride) * size_t(targetHeight);
    const size_t chromaBytes = size_t(chromaStride) * size_t(HalfUp(targetHeight));
    m_planes.resize(lumaBytes + 2 * chromaBytes); // once: the size never changes
    uint8_t* const scaledY = m_planes.data();
    uint8_t* const scaledU = scaledY + lumaBytes;
    uint8_t* const scaledV = scaledU + chromaBytes;
    const uint8_t* const source[] = { y, u, v, nullptr };
    const int sourceStrides[] = { yStride, uStride, vStride, 0 };
    uint8_t* const target[] = { scaledY, scaledU, scaledV, nullptr };
    const int targetStrides[] = { lumaStride, chromaStride, chromaStride, 0 };
    if (sws_scale(resampler, source, sourceStrides, 0, height, target, targetStrides) != targetHeight
        || libyuv::I420ToARGBMatrix(scaledY, lumaStride, scaledU, chromaStride, scaledV,
                                    chromaStride, pixels, pixelStride, matrix, targetWidth,
                                    targetHeight) != 0)
        return { };
    return Image();
}

} // namespace platform
