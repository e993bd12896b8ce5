#include "platform/FrameScaler.h"

#include <libyuv/convert_argb.h>
#include <libyuv/scale.h>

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

QImage& FrameScaler::FreeImage()
{
    // Writing to an image another copy still references would make Qt copy it first: take one
    // only this object holds. The window's copy of the frame it shows keeps the other busy.
    for (int turn = 1; turn <= 2; ++turn) {
        QImage& image = m_images[(m_last + turn) % 2];
        if (!image.isNull() && image.isDetached()) {
            m_last = (m_last + turn) % 2;
            return image;
        }
    }
    m_last = (m_last + 1) % 2;
    m_images[m_last] = QImage(m_size, QImage::Format_RGB32);
    return m_images[m_last];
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
    int yStride = GST_VIDEO_FRAME_COMP_STRIDE(&frame, 0);
    int uStride = GST_VIDEO_FRAME_COMP_STRIDE(&frame, 1);
    int vStride = GST_VIDEO_FRAME_COMP_STRIDE(&frame, 2);
    const libyuv::YuvConstants* matrix = Matrix(GST_VIDEO_INFO_COLORIMETRY(&frame.info));

    if (width != m_size.width() || height != m_size.height()) {
        // Scaled in YUV, a quarter of the bytes of RGB (and of the memory a scaled copy takes),
        // so the conversion runs once per area pixel whatever the picture's size.
        const int chromaWidth = HalfUp(m_size.width());
        const size_t lumaBytes = size_t(m_size.width()) * size_t(m_size.height());
        const size_t chromaBytes = size_t(chromaWidth) * size_t(HalfUp(m_size.height()));
        m_planes.resize(lumaBytes + 2 * chromaBytes);
        uint8_t* scaledY = m_planes.data();
        uint8_t* scaledU = scaledY + lumaBytes;
        uint8_t* scaledV = scaledU + chromaBytes;
        if (libyuv::I420Scale(y, yStride, u, uStride, v, vStride, width, height, scaledY,
                              m_size.width(), scaledU, chromaWidth, scaledV, chromaWidth,
                              m_size.width(), m_size.height(), libyuv::kFilterNone) != 0)
            return { };
        y = scaledY;
        u = scaledU;
        v = scaledV;
        yStride = m_size.width();
        uStride = vStride = chromaWidth;
    }

    QImage& image = FreeImage();
    if (image.isNull()
        || libyuv::I420ToARGBMatrix(y, yStride, u, uStride, v, vStride, image.bits(),
                                    int(image.bytesPerLine()), matrix, m_size.width(),
                                    m_size.height()) != 0)
        return { };
    return image;
}

} // namespace platform
