/*
 * Describes a mapped GStreamer frame as a YuvPicture, translating its colour matrix, range and
 * chroma siting, and passes that to the scaler. No pixels are copied here, so the frame must stay
 * mapped for as long as the picture is used.
 */
#include "platform/gst/ScaledFrame.h"

namespace platform::gst {

namespace {

YuvPicture::Matrix MatrixOf(GstVideoColorMatrix matrix)
{
    switch (matrix) {
    case GST_VIDEO_COLOR_MATRIX_BT709: return YuvPicture::Matrix::Bt709;
    case GST_VIDEO_COLOR_MATRIX_BT601: return YuvPicture::Matrix::Bt601;
    case GST_VIDEO_COLOR_MATRIX_SMPTE240M: return YuvPicture::Matrix::Smpte240;
    case GST_VIDEO_COLOR_MATRIX_FCC: return YuvPicture::Matrix::Fcc;
    case GST_VIDEO_COLOR_MATRIX_BT2020: return YuvPicture::Matrix::Bt2020;
    default: return YuvPicture::Matrix::Unspecified;
    }
}

YuvPicture::ChromaSite SiteOf(GstVideoChromaSite site)
{
    const bool horizontal = site & GST_VIDEO_CHROMA_SITE_H_COSITED;
    const bool vertical = site & GST_VIDEO_CHROMA_SITE_V_COSITED;
    // Unknown is tested by name because it has neither flag set and would otherwise end up as
    // Center.
    if (site == GST_VIDEO_CHROMA_SITE_UNKNOWN || (horizontal && !vertical))
        return YuvPicture::ChromaSite::Left; // MPEG-2's, and what MPEG decoders mean when they say nothing
    if (horizontal)
        return YuvPicture::ChromaSite::TopLeft;
    return vertical ? YuvPicture::ChromaSite::Top : YuvPicture::ChromaSite::Center;
}

} // namespace

std::optional<YuvPicture> PictureOf(const GstVideoFrame& frame)
{
    const GstVideoFormat format = GST_VIDEO_FRAME_FORMAT(&frame);
    if (format != GST_VIDEO_FORMAT_I420 && format != GST_VIDEO_FORMAT_I420_10LE)
        return std::nullopt;
    YuvPicture picture;
    picture.depth = format == GST_VIDEO_FORMAT_I420_10LE ? 10 : 8;
    picture.width = GST_VIDEO_FRAME_WIDTH(&frame);
    picture.height = GST_VIDEO_FRAME_HEIGHT(&frame);
    for (int plane = 0; plane < 3; ++plane) {
        // Components go in the order Y, U, V, which in these planar formats is also one plane
        // each. Strides are in bytes: a 10-bit row 1920 wide takes at least 3840.
        picture.planes[plane] = static_cast<const uint8_t*>(GST_VIDEO_FRAME_COMP_DATA(&frame, plane));
        picture.strides[plane] = GST_VIDEO_FRAME_COMP_STRIDE(&frame, plane);
    }
    picture.matrix = MatrixOf(GST_VIDEO_INFO_COLORIMETRY(&frame.info).matrix);
    // A range that is not signalled counts as limited.
    picture.fullRange = GST_VIDEO_INFO_COLORIMETRY(&frame.info).range == GST_VIDEO_COLOR_RANGE_0_255;
    picture.site = SiteOf(GST_VIDEO_INFO_CHROMA_SITE(&frame.info));
    return picture;
}

QImage Scale(FrameScaler& scaler, const GstVideoFrame& frame)
{
    const std::optional<YuvPicture> picture = PictureOf(frame);
    return picture ? scaler.Scale(*picture) : QImage();
}

} // namespace platform::gst
