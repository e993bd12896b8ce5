#pragma once

#include <QImage>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

// A decoded 4:2:0 picture (I420, or I420_10LE as decoded) as it lies in memory, and what its stream signals about it.
struct YuvPicture {
    enum class Matrix { Unspecified, Bt709, Bt601, Smpte240, Fcc, Bt2020 };
    // Where the chroma samples sit: MPEG-2's left, unless the stream says otherwise.
    enum class ChromaSite { Left, TopLeft, Top, Center };
    int width = 0, height = 0;
    const uint8_t* planes[3] { }; // Y, Cb, Cr
    int strides[3] { };
    Matrix matrix = Matrix::Unspecified;
    bool fullRange = false;
    ChromaSite site = ChromaSite::Left;
    int depth = 8; // bits a sample: 8 (a byte each) or 10 (a little-endian 16-bit word each)
};

enum class VectorBuild; // platform/FrameScalerBuilds.h

// Stretches decoded 4:2:0 pictures (8 or 10 bits) of any size over one fixed RGB32 frame size by zimg
// (Lanczos luma, 3 taps: its filter widens with the downscale ratio, so HD pictures keep fine
// detail without false patterns) and converts them to RGB by the matrix and range the stream
// signals (an untagged stream: BT.709 above 576 lines, BT.601 up to it) in floating point, in
// one pass of its own. Every frame is written
// in place into one buffer, which each returned image shares: an image kept from an earlier
// call (the window's) shows the newest frame once the next is scaled, and the buffer lives as
// long as any of them. The caller shows each frame before scaling the next, on the same
// thread, so nothing ever shows a frame half written.
class FrameScaler {
public:
    class Resampler;
    struct ResamplerCache;

    // Planes whose addresses and strides are multiples of this are read in place; others are
    // copied (a few rows at a time) first.
    static constexpr size_t Alignment = 64;

    // cache, when given, holds resamplers for the scalers of later clips.
    explicit FrameScaler(QSize size, std::shared_ptr<ResamplerCache> cache = nullptr);
    ~FrameScaler();
    FrameScaler(const FrameScaler&) = delete;
    FrameScaler& operator=(const FrameScaler&) = delete;

    // The picture stretched over size; null when it is empty or size is. Each call returns a
    // new image (a new cache key) over the same pixels.
    QImage Scale(const YuvPicture& picture);

private:
    friend std::unique_ptr<FrameScaler> ScalerOfBuild(QSize size, VectorBuild build);
    FrameScaler(QSize size, std::shared_ptr<ResamplerCache> cache, VectorBuild build);

    qsizetype Stride() const { return qsizetype(m_size.width()) * 4; } // bytes per RGB32 row
    uint8_t* Pixels();
    QImage Image() const;
    // The resampler from the frame's layout to m_size, made again only when that changes.
    Resampler* ResamplerFor(const YuvPicture& picture);

    QSize m_size;
    std::shared_ptr<ResamplerCache> m_cache;
    std::shared_ptr<Resampler> m_resampler;
    std::shared_ptr<uint8_t[]> m_pixels; // RGB32, rows of Stride() bytes
    VectorBuild m_build; // whose conversion to RGB its rows take
};

// The resampler made last, handed on to the next scaler of the same source layout and size:
// the clips of a folder mostly share one, and making it (1.5 to 3 ms) would delay each clip's
// first frame. Scalers that share a resampler run on one thread.
struct FrameScaler::ResamplerCache {
    std::shared_ptr<Resampler> last;
};

} // namespace platform
