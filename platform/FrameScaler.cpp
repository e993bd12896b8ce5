#include "platform/FrameScaler.h"

#include "platform/FrameScalerBuilds.h"

#include <zimg.h>

#include <QtGlobal>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace platform {

namespace {

// Lanczos (3 taps) for luma, bilinear for chroma, both widened with the downscale ratio. On fine
// detail (luma SSIM against ffmpeg's Lanczos scale to 704x480) it gave 0.989 on HD and 0.987 on
// PAL pictures, where libswscale's bicubic gave 0.967 and 0.985 at half as much time again, and
// zimg's bicubic and spline16 stayed below 0.97 on HD.
constexpr zimg_resample_filter_e LumaFilter = ZIMG_RESIZE_LANCZOS;
constexpr double LumaTaps = 3;
constexpr zimg_resample_filter_e ChromaFilter = ZIMG_RESIZE_BILINEAR;

// zimg reads and writes whole vectors, of 64 bytes where the processor has AVX-512: the HD
// stretch then takes 0.59 ms instead of 0.85, a PAL one 0.25 instead of 0.46 (its 64-byte mode,
// as ffmpeg's and mpv's zimg filters use it). Plane addresses and strides are multiples of this.
constexpr size_t Alignment = FrameScaler::Alignment;
constexpr zimg_cpu_type_e Processor = ZIMG_CPU_AUTO_64B;

// The matrix the stream signals. An untagged one gets the matrix of its size, as broadcast
// practice, GStreamer's own default and mpv assume: BT.709 above 576 lines, BT.601 up to it.
zimg_matrix_coefficients_e Matrix(const YuvPicture& picture)
{
    switch (picture.matrix) {
    case YuvPicture::Matrix::Bt709: return ZIMG_MATRIX_BT709;
    case YuvPicture::Matrix::Bt601: return ZIMG_MATRIX_BT470_BG;
    case YuvPicture::Matrix::Smpte240: return ZIMG_MATRIX_ST240_M;
    case YuvPicture::Matrix::Fcc: return ZIMG_MATRIX_FCC;
    case YuvPicture::Matrix::Bt2020: return ZIMG_MATRIX_BT2020_NCL;
    case YuvPicture::Matrix::Unspecified: break;
    }
    return picture.height > 576 ? ZIMG_MATRIX_BT709 : ZIMG_MATRIX_BT470_BG;
}

// Y'CbCr to R'G'B' for the planes the stretch leaves: 16-bit words, which zimg scales as it
// does 8-bit samples (limited range: black at 16 << 8, luma over 219 << 8 steps, chroma 224 << 8
// either side of 1 << 15; full range: 0 and 65535). In floating point, so every matrix is
// exact: libyuv's fixed-point one holds a Cb->B factor of at most 2.0, where BT.709 needs
// 2.1124 (HD blues and yellows were 10-22 levels off).
struct Conversion {
    float lumaOffset, lumaScale;
    float crToR, cbToG, crToG, cbToB;
};

Conversion ConversionFor(zimg_matrix_coefficients_e matrix, bool fullRange)
{
    // Kr and Kb of each matrix.
    float kr = 0.299f, kb = 0.114f; // BT.601 (BT.470 B/G, SMPTE 170M)
    switch (matrix) {
    case ZIMG_MATRIX_BT709: kr = 0.2126f; kb = 0.0722f; break;
    case ZIMG_MATRIX_ST240_M: kr = 0.212f; kb = 0.087f; break;
    case ZIMG_MATRIX_FCC: kr = 0.30f; kb = 0.11f; break;
    case ZIMG_MATRIX_BT2020_NCL: kr = 0.2627f; kb = 0.0593f; break;
    default: break;
    }
    const float kg = 1.0f - kr - kb;
    const float lumaRange = fullRange ? 65535.0f : float(219 << 8);
    const float chromaRange = fullRange ? 65535.0f : float(224 << 8);
    const float chroma = 255.0f / chromaRange;
    return { fullRange ? 0.0f : float(16 << 8), 255.0f / lumaRange,
             2.0f * (1.0f - kr) * chroma, -2.0f * kb * (1.0f - kb) / kg * chroma,
             -2.0f * kr * (1.0f - kr) / kg * chroma, 2.0f * (1.0f - kb) * chroma };
}

// Rounded to the nearest level and clamped, in integers: branch-free, so the loop vectorizes.
uint32_t ToByte(float value)
{
    // Truncated towards zero, which rounds every value from -0.5 up; anything below ends at 0
    // all the same. The values stay within a few hundred levels of the range.
    const int level = int(value + 0.5f);
    return uint32_t(level < 0 ? 0 : level > 255 ? 255 : level);
}

// One row to RGB32 (0xffRRGGBB): a single pass that the compiler vectorizes (this file is built
// with the vectorizer's full cost model for it: -O2's own leaves a loop of unknown length
// scalar), once for each vector set below.
[[gnu::always_inline]] inline void ConvertRowWith(const uint16_t* __restrict y, const uint16_t* __restrict cb,
                                                  const uint16_t* __restrict cr, uint32_t* __restrict out,
                                                  int width, const Conversion& c)
{
    for (int x = 0; x < width; ++x) {
        const float luma = (float(y[x]) - c.lumaOffset) * c.lumaScale;
        const float blue = float(cb[x]) - 32768.0f;
        const float red = float(cr[x]) - 32768.0f;
        out[x] = 0xff000000u | ToByte(luma + c.crToR * red) << 16
            | ToByte(luma + c.cbToG * blue + c.crToG * red) << 8 | ToByte(luma + c.cbToB * blue);
    }
}

using RowConverter = void (*)(const uint16_t*, const uint16_t*, const uint16_t*, uint32_t*, int,
                              const Conversion&);

__attribute__((target("avx512f"))) void ConvertRowAvx512(const uint16_t* y, const uint16_t* cb,
                                                          const uint16_t* cr, uint32_t* out, int width,
                                                          const Conversion& c)
{
    ConvertRowWith(y, cb, cr, out, width, c);
}

__attribute__((target("avx2"))) void ConvertRowAvx2(const uint16_t* y, const uint16_t* cb, const uint16_t* cr,
                                                     uint32_t* out, int width, const Conversion& c)
{
    ConvertRowWith(y, cb, cr, out, width, c);
}

void ConvertRowBase(const uint16_t* y, const uint16_t* cb, const uint16_t* cr, uint32_t* out, int width,
                    const Conversion& c)
{
    ConvertRowWith(y, cb, cr, out, width, c);
}

RowConverter ConverterOf(VectorBuild build)
{
    switch (build) {
    case VectorBuild::Avx512: return ConvertRowAvx512;
    case VectorBuild::Avx2: return ConvertRowAvx2;
    case VectorBuild::Base: break;
    }
    return ConvertRowBase;
}

// The widest build the processor runs, as zimg chooses its own; found once.
VectorBuild WidestBuild()
{
    static const VectorBuild widest = [] {
        for (const VectorBuild build : { VectorBuild::Avx512, VectorBuild::Avx2 }) {
            if (MissingFor(build).isEmpty())
                return build;
        }
        return VectorBuild::Base;
    }();
    return widest;
}

zimg_chroma_location_e ChromaLocation(YuvPicture::ChromaSite site)
{
    switch (site) {
    case YuvPicture::ChromaSite::TopLeft: return ZIMG_CHROMA_TOP_LEFT;
    case YuvPicture::ChromaSite::Top: return ZIMG_CHROMA_TOP;
    case YuvPicture::ChromaSite::Center: return ZIMG_CHROMA_CENTER;
    case YuvPicture::ChromaSite::Left: break;
    }
    return ZIMG_CHROMA_LEFT;
}

int HalfUp(int value) { return (value + 1) / 2; }
int EvenUp(int value) { return value + (value & 1); }
size_t AlignedUp(size_t bytes) { return (bytes + Alignment - 1) & ~(Alignment - 1); }
bool IsAligned(const void* data, int stride)
{
    return reinterpret_cast<uintptr_t>(data) % Alignment == 0 && size_t(stride) % Alignment == 0;
}

struct AlignedFree {
    void operator()(uint8_t* memory) const { std::free(memory); }
};
using AlignedMemory = std::unique_ptr<uint8_t[], AlignedFree>;

AlignedMemory AllocateAligned(size_t bytes)
{
    return AlignedMemory(static_cast<uint8_t*>(std::aligned_alloc(Alignment, AlignedUp(std::max<size_t>(bytes, 1)))));
}

struct GraphFree {
    void operator()(zimg_filter_graph* graph) const { zimg_filter_graph_free(graph); }
};

// Three planes of rows, each row aligned for zimg: 4:2:0 of 8 or 16-bit samples (the second
// and third plane half as wide), or three alike of 16 bits (4:4:4).
struct Planes {
    enum class Kind { I420, I420Words, Full16 };
    Planes() = default;
    Planes(Kind kind, int width, int rows, int chromaRows)
        : stride { int(RowBytes(kind, width)), int(RowBytes(kind, kind == Kind::Full16 ? width : HalfUp(width))),
                   int(RowBytes(kind, kind == Kind::Full16 ? width : HalfUp(width))) }
    {
        const size_t luma = size_t(stride[0]) * size_t(rows);
        const size_t chroma = size_t(stride[1]) * size_t(chromaRows);
        memory = AllocateAligned(luma + 2 * chroma);
        if (memory) {
            data[0] = memory.get();
            data[1] = data[0] + luma;
            data[2] = data[1] + chroma;
        }
    }

    AlignedMemory memory;
    uint8_t* data[3] { };
    int stride[3] { };

private:
    static size_t RowBytes(Kind kind, int samples)
    {
        return AlignedUp(size_t(samples) * (kind == Kind::I420 ? 1 : 2));
    }
};

} // namespace

// A zimg graph from a source layout (size, chroma siting, matrix, range) to the target size,
// with its scratch memory, and the conversion to RGB of what it leaves. The graph stretches the
// planes, chroma straight to full size (4:4:4, 16 bits: no rounding on the way), a few rows at
// a time into a ring, and the conversion turns each row into RGB32 as it comes (zimg's own
// conversion to planar RGB and libyuv's interleave after it took two passes more: a third of
// the time of a PAL frame).
// One graph for both steps would bring the chroma to 4:4:4 at the source's size and stretch it
// from there: twice the time for HD. Sources whose planes zimg cannot read in place (addresses
// or strides off its alignment, odd sizes) are copied in a few rows at a time, just ahead of
// the filter, into an aligned ring of rows; odd sizes get their last column and row repeated.
class FrameScaler::Resampler {
public:
    struct Layout {
        int width = 0, height = 0;
        YuvPicture::ChromaSite site = YuvPicture::ChromaSite::Left;
        zimg_matrix_coefficients_e matrix = ZIMG_MATRIX_UNSPECIFIED;
        bool fullRange = false;
        int depth = 8; // bits a sample: 8 (bytes) or 10 (in 16-bit words)
        bool operator==(const Layout&) const = default;
    };

    static std::shared_ptr<Resampler> Create(const Layout& layout, QSize target)
    {
        zimg_image_format source;
        zimg_image_format_default(&source, ZIMG_API_VERSION);
        source.width = unsigned(EvenUp(layout.width));
        source.height = unsigned(EvenUp(layout.height));
        // 10-bit pictures are read as they are: zimg scales their words to the 16-bit planes
        // it writes in the same pass, so no conversion to 8 bits comes before it.
        source.pixel_type = layout.depth > 8 ? ZIMG_PIXEL_WORD : ZIMG_PIXEL_BYTE;
        source.subsample_w = 1;
        source.subsample_h = 1;
        source.color_family = ZIMG_COLOR_YUV;
        source.depth = unsigned(layout.depth);
        source.pixel_range = layout.fullRange ? ZIMG_RANGE_FULL : ZIMG_RANGE_LIMITED;
        source.chroma_location = ChromaLocation(layout.site);
        source.matrix_coefficients = layout.matrix;
        zimg_image_format scaled = source;
        scaled.width = unsigned(target.width());
        scaled.height = unsigned(target.height());
        scaled.subsample_w = 0;
        scaled.subsample_h = 0;
        scaled.pixel_type = ZIMG_PIXEL_WORD;
        scaled.depth = 16;

        zimg_graph_builder_params params;
        zimg_graph_builder_params_default(&params, ZIMG_API_VERSION);
        params.resample_filter = LumaFilter;
        params.filter_param_a = LumaTaps;
        params.resample_filter_uv = ChromaFilter;
        params.cpu_type = Processor;

        auto resampler = std::shared_ptr<Resampler>(new Resampler(layout, target));
        resampler->m_graph.reset(zimg_filter_graph_build(&source, &scaled, &params));
        size_t scratch = 0;
        unsigned rows = 0;
        unsigned scaledRows = 0;
        if (!resampler->m_graph
            || zimg_filter_graph_get_tmp_size(resampler->m_graph.get(), &scratch) != ZIMG_ERROR_SUCCESS
            || zimg_filter_graph_get_input_buffering(resampler->m_graph.get(), &rows) != ZIMG_ERROR_SUCCESS
            || zimg_filter_graph_get_output_buffering(resampler->m_graph.get(), &scaledRows) != ZIMG_ERROR_SUCCESS)
            return nullptr;
        resampler->m_scratch = AllocateAligned(scratch);
        // Powers of two of rows (zimg indexes a ring by mask), or the whole picture.
        const unsigned mask = zimg_select_buffer_mask(rows);
        resampler->m_ringMask = mask;
        const int ringRows = mask == ZIMG_BUFFER_MAX ? int(source.height) : int(mask) + 1;
        resampler->m_ring = Planes(layout.depth > 8 ? Planes::Kind::I420Words : Planes::Kind::I420,
                                   int(source.width), ringRows,
                                   mask == ZIMG_BUFFER_MAX ? ringRows / 2 : ringRows);
        const unsigned scaledMask = zimg_select_buffer_mask(scaledRows);
        resampler->m_scaledMask = scaledMask;
        const int scaledRing = scaledMask == ZIMG_BUFFER_MAX ? int(scaled.height) : int(scaledMask) + 1;
        resampler->m_scaled = Planes(Planes::Kind::Full16, int(scaled.width), scaledRing, scaledRing);
        if (!resampler->m_scratch || !resampler->m_ring.memory || !resampler->m_scaled.memory)
            return nullptr;
        resampler->m_conversion = ConversionFor(layout.matrix, layout.fullRange);
        return resampler;
    }

    bool Fits(const Layout& layout, QSize target) const { return m_layout == layout && m_target == target; }

    // picture stretched into RGB32 rows of stride bytes at pixels.
    bool Resample(const YuvPicture& picture, uint8_t* pixels, qsizetype stride, RowConverter convert)
    {
        m_convert = convert;
        m_pixels = pixels;
        m_pixelStride = stride;
        for (int plane = 0; plane < 3; ++plane) {
            m_source[plane] = picture.planes[plane];
            m_sourceStride[plane] = picture.strides[plane];
        }
        const bool inPlace = m_layout.width % 2 == 0 && m_layout.height % 2 == 0
            && IsAligned(m_source[0], m_sourceStride[0]) && IsAligned(m_source[1], m_sourceStride[1])
            && IsAligned(m_source[2], m_sourceStride[2]);

        zimg_image_buffer_const source { };
        source.version = ZIMG_API_VERSION;
        zimg_image_buffer target { };
        target.version = ZIMG_API_VERSION;
        for (int plane = 0; plane < 3; ++plane) {
            source.plane[plane].data = inPlace ? m_source[plane] : m_ring.data[plane];
            source.plane[plane].stride = inPlace ? m_sourceStride[plane] : m_ring.stride[plane];
            source.plane[plane].mask = inPlace ? ZIMG_BUFFER_MAX : m_ringMask;
            target.plane[plane].data = m_scaled.data[plane];
            target.plane[plane].stride = m_scaled.stride[plane];
            target.plane[plane].mask = m_scaledMask;
        }
        return zimg_filter_graph_process(m_graph.get(), &source, &target, m_scratch.get(),
                                         inPlace ? nullptr : &Resampler::CopyRows, inPlace ? nullptr : this,
                                         &Resampler::ConvertRows, this)
            == ZIMG_ERROR_SUCCESS;
    }

private:
    Resampler(const Layout& layout, QSize target) : m_layout(layout), m_target(target) { }

    // zimg asks for two luma rows from row (and their chroma row), columns left to right.
    static int CopyRows(void* user, unsigned row, unsigned left, unsigned right)
    {
        auto& self = *static_cast<Resampler*>(user);
        const int lumaRows[] = { int(row), int(row) + 1 };
        for (const int lumaRow : lumaRows)
            self.CopyRow(0, lumaRow, std::min(lumaRow, self.m_layout.height - 1), int(left), int(right), self.m_layout.width);
        const int chromaRow = int(row) / 2;
        const int lastChromaRow = HalfUp(self.m_layout.height) - 1;
        for (const int plane : { 1, 2 })
            self.CopyRow(plane, chromaRow, std::min(chromaRow, lastChromaRow), int(left) / 2,
                         HalfUp(int(right)), HalfUp(self.m_layout.width));
        return 0;
    }

    // zimg has written row `row` of the stretched planes (columns left to right) into their
    // ring: it goes to RGB while it is still in the cache, and the stretched picture is never
    // held whole (2 MB of 16-bit planes at 704 x 480).
    static int ConvertRows(void* user, unsigned row, unsigned left, unsigned right)
    {
        const auto& self = *static_cast<const Resampler*>(user);
        const auto scaled = [&](int plane) {
            return reinterpret_cast<const uint16_t*>(self.m_scaled.data[plane]
                                                     + ptrdiff_t(row & self.m_scaledMask) * self.m_scaled.stride[plane])
                + left;
        };
        auto* out = reinterpret_cast<uint32_t*>(self.m_pixels + ptrdiff_t(row) * self.m_pixelStride) + left;
        self.m_convert(scaled(0), scaled(1), scaled(2), out, int(right - left), self.m_conversion);
        return 0;
    }

    // Row `to` of the ring from row `from` of the source; columns past the source's width (an
    // odd width rounded up) repeat its last one.
    void CopyRow(int plane, int to, int from, int left, int right, int width) const
    {
        uint8_t* target = m_ring.data[plane] + ptrdiff_t(unsigned(to) & m_ringMask) * m_ring.stride[plane];
        const uint8_t* source = m_source[plane] + ptrdiff_t(from) * m_sourceStride[plane];
        const int copied = std::min(right, width);
        const size_t bytes = m_layout.depth > 8 ? 2 : 1;
        if (copied > left)
            std::memcpy(target + size_t(left) * bytes, source + size_t(left) * bytes, size_t(copied - left) * bytes);
        for (int column = copied; column < right; ++column)
            std::memcpy(target + size_t(column) * bytes, source + size_t(width - 1) * bytes, bytes);
    }

    Layout m_layout;
    QSize m_target;
    std::unique_ptr<zimg_filter_graph, GraphFree> m_graph; // the stretch
    AlignedMemory m_scratch;
    Planes m_ring; // source rows when the source cannot be read in place
    unsigned m_ringMask = 0;
    Planes m_scaled; // rows of the picture at the target size: Y, U and V planes, 16 bits
    unsigned m_scaledMask = 0;
    Conversion m_conversion { };
    RowConverter m_convert = ConvertRowBase; // the build of the scaler it works for
    const uint8_t* m_source[3] { };
    int m_sourceStride[3] { };
    uint8_t* m_pixels = nullptr; // where the RGB32 rows go
    qsizetype m_pixelStride = 0;
};

QString MissingFor(VectorBuild build)
{
    __builtin_cpu_init();
    switch (build) {
    case VectorBuild::Avx512:
        return __builtin_cpu_supports("avx512f") ? QString() : QStringLiteral("the processor has no AVX-512F");
    case VectorBuild::Avx2:
        return __builtin_cpu_supports("avx2") ? QString() : QStringLiteral("the processor has no AVX2");
    case VectorBuild::Base:
        break;
    }
    return { };
}

std::unique_ptr<FrameScaler> ScalerOfBuild(QSize size, VectorBuild build)
{
    return std::unique_ptr<FrameScaler>(new FrameScaler(size, nullptr, build));
}

FrameScaler::FrameScaler(QSize size, std::shared_ptr<ResamplerCache> cache)
    : FrameScaler(size, std::move(cache), WidestBuild())
{
}

FrameScaler::FrameScaler(QSize size, std::shared_ptr<ResamplerCache> cache, VectorBuild build)
    : m_size(size), m_cache(std::move(cache)), m_build(build)
{
}

FrameScaler::~FrameScaler() = default;

FrameScaler::Resampler* FrameScaler::ResamplerFor(const YuvPicture& picture)
{
    const Resampler::Layout layout { picture.width, picture.height, picture.site, Matrix(picture),
                                     picture.fullRange, picture.depth };
    if (m_resampler && m_resampler->Fits(layout, m_size))
        return m_resampler.get();
    if (m_cache && m_cache->last && m_cache->last->Fits(layout, m_size)) {
        m_resampler = m_cache->last;
    } else {
        m_resampler = Resampler::Create(layout, m_size);
        if (m_cache && m_resampler)
            m_cache->last = m_resampler;
    }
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

QImage FrameScaler::Scale(const YuvPicture& picture)
{
    if (m_size.isEmpty() || picture.width <= 0 || picture.height <= 0 || (picture.depth != 8 && picture.depth != 10))
        return { };
    Resampler* const resampler = ResamplerFor(picture);
    if (!resampler || !resampler->Resample(picture, Pixels(), Stride(), ConverterOf(m_build)))
        return { };
    return Image();
}

} // namespace platform
