// Decoded pictures stretched over the video area: each quarter lands on its quarter whatever
// the picture's size, in the colours of the picture's own matrix and range.
#include "platform/FrameScaler.h"
#include "platform/FrameScalerBuilds.h"
#include "platform/gst/ScaledFrame.h"

#include <QtTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace gst = platform::gst;

namespace {

constexpr QSize Area(704, 480);

struct Yuv {
    int y, u, v;
};
// Clockwise from the top left; distinct enough that a swapped plane or a mirrored quarter
// shows.
constexpr std::array<Yuv, 4> Quarters { { { 81, 90, 240 }, { 145, 54, 34 }, { 41, 240, 110 },
                                          { 180, 128, 128 } } };

enum class Matrix { Bt601, Bt709, Bt601Full };

QRgb Expected(Yuv c, Matrix matrix)
{
    const double u = c.u - 128.0, v = c.v - 128.0;
    double y = c.y, r = 0, g = 0, b = 0;
    switch (matrix) {
    case Matrix::Bt601:
        y = 1.164 * (c.y - 16);
        r = y + 1.596 * v, g = y - 0.392 * u - 0.813 * v, b = y + 2.017 * u;
        break;
    case Matrix::Bt709:
        y = 1.164 * (c.y - 16);
        r = y + 1.793 * v, g = y - 0.213 * u - 0.533 * v, b = y + 2.112 * u;
        break;
    case Matrix::Bt601Full:
        r = y + 1.402 * v, g = y - 0.344 * u - 0.714 * v, b = y + 1.772 * u;
        break;
    }
    const auto clamp = [](double value) { return int(std::lround(std::clamp(value, 0.0, 255.0))); };
    return qRgb(clamp(r), clamp(g), clamp(b));
}

// An I420 (or I420_10LE: the same colours in 10 bits) buffer of size, each quarter of it one
// colour of Quarters.
struct Picture {
    GstVideoInfo info { };
    GstBuffer* buffer = nullptr;
    GstVideoFrame frame { };

    // The planes start offset bytes after a 64-byte boundary.
    Picture(QSize size, Matrix matrix, GstVideoFormat format = GST_VIDEO_FORMAT_I420, gsize offset = 0)
    {
        gst_video_info_set_format(&info, format, guint(size.width()), guint(size.height()));
        info.colorimetry.matrix = matrix == Matrix::Bt709 ? GST_VIDEO_COLOR_MATRIX_BT709
                                                          : GST_VIDEO_COLOR_MATRIX_BT601;
        info.colorimetry.range = matrix == Matrix::Bt601Full ? GST_VIDEO_COLOR_RANGE_0_255
                                                             : GST_VIDEO_COLOR_RANGE_16_235;
        GstAllocationParams params { };
        params.align = 63;
        buffer = gst_buffer_new_allocate(nullptr, info.size + offset, &params);
        gst_buffer_resize(buffer, gssize(offset), gssize(info.size));
        gst_video_frame_map(&frame, &info, buffer, GST_MAP_READWRITE);
        for (guint component = 0; component < GST_VIDEO_FRAME_N_COMPONENTS(&frame); ++component) {
            auto* data = static_cast<uint8_t*>(GST_VIDEO_FRAME_COMP_DATA(&frame, component));
            const int stride = GST_VIDEO_FRAME_COMP_STRIDE(&frame, component);
            const int width = GST_VIDEO_FRAME_COMP_WIDTH(&frame, component);
            const int height = GST_VIDEO_FRAME_COMP_HEIGHT(&frame, component);
            for (int y = 0; y < height; ++y) {
                uint8_t* row = data + ptrdiff_t(y) * stride;
                for (int x = 0; x < width; ++x) {
                    const Yuv& c = Quarters[y < height / 2 ? (x < width / 2 ? 0 : 1) : (x < width / 2 ? 3 : 2)];
                    const int sample = component == 0 ? c.y : component == 1 ? c.u : c.v;
                    if (format == GST_VIDEO_FORMAT_I420_10LE)
                        reinterpret_cast<uint16_t*>(row)[x] = uint16_t(sample << 2);
                    else
                        row[x] = uint8_t(sample);
                }
            }
        }
    }
    ~Picture()
    {
        gst_video_frame_unmap(&frame);
        gst_buffer_unref(buffer);
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
};

// The first pixel around the middle of each quarter of image, or in its outer corner, that is
// off the quarter's colour, or empty.
QString QuarterMismatch(const QImage& image, Matrix matrix, QSize area = Area)
{
    if (image.size() != area || image.format() != QImage::Format_RGB32)
        return QStringLiteral("image %1x%2, format %3").arg(image.width()).arg(image.height()).arg(image.format());
    const std::array<QPoint, 4> middles { QPoint(area.width() / 4, area.height() / 4),
                                          QPoint(area.width() * 3 / 4, area.height() / 4),
                                          QPoint(area.width() * 3 / 4, area.height() * 3 / 4),
                                          QPoint(area.width() / 4, area.height() * 3 / 4) };
    const int right = area.width() - 1, bottom = area.height() - 1;
    const std::array<QPoint, 4> corners { QPoint(0, 0), QPoint(right, 0), QPoint(right, bottom),
                                          QPoint(0, bottom) };
    for (size_t quarter = 0; quarter < 4; ++quarter) {
        const QRgb want = Expected(Quarters[quarter], matrix);
        std::vector<QPoint> points { corners[quarter] };
        for (int dy = -20; dy <= 20; dy += 10)
            for (int dx = -20; dx <= 20; dx += 10)
                points.push_back(middles[quarter] + QPoint(dx, dy));
        for (const QPoint at : points) {
            // Read here rather than by QImage::pixel, so ASan sees the read.
            const QRgb got = reinterpret_cast<const QRgb*>(image.constScanLine(at.y()))[at.x()];
            if (std::abs(qRed(got) - qRed(want)) > 3 || std::abs(qGreen(got) - qGreen(want)) > 3
                || std::abs(qBlue(got) - qBlue(want)) > 3)
                return QStringLiteral("quarter %1 at %2,%3: %4, expected %5")
                    .arg(quarter).arg(at.x()).arg(at.y())
                    .arg(QColor(got).name(), QColor(want).name());
        }
    }
    return { };
}

} // namespace

Q_DECLARE_METATYPE(Matrix)
Q_DECLARE_METATYPE(platform::VectorBuild)
Q_DECLARE_METATYPE(GstVideoFormat)

class TestFrameScaler : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { gst_init(nullptr, nullptr); }

    // Each compiled build of the conversion to RGB, whichever this processor would pick.
    void quartersLandInTheirColours_data()
    {
        QTest::addColumn<platform::VectorBuild>("build");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<Matrix>("matrix");
        QTest::addColumn<int>("offset");
        QTest::addColumn<GstVideoFormat>("format");
        const std::pair<platform::VectorBuild, const char*> builds[] {
            { platform::VectorBuild::Avx512, "AVX-512" }, { platform::VectorBuild::Avx2, "AVX2" },
            { platform::VectorBuild::Base, "base" } };
        constexpr GstVideoFormat Bytes = GST_VIDEO_FORMAT_I420, Words = GST_VIDEO_FORMAT_I420_10LE;
        for (const auto& [build, name] : builds) {
            // Odd sizes and rows off the resampler's alignment are read through a copy; aligned
            // planes (HD at offset 0) in place. Odd widths end rows off the vectors' width.
            // 10-bit pictures are read as decoded, in words.
            QTest::addRow("%s, odd size, stretched up", name) << build << QSize(33, 17) << Matrix::Bt601 << 0 << Bytes;
            QTest::addRow("%s, odd size, shrunk", name) << build << QSize(1001, 777) << Matrix::Bt601 << 0 << Bytes;
            QTest::addRow("%s, PAL", name) << build << QSize(720, 576) << Matrix::Bt601 << 0 << Bytes;
            QTest::addRow("%s, the area's own size", name) << build << Area << Matrix::Bt601 << 0 << Bytes;
            QTest::addRow("%s, half HD", name) << build << QSize(960, 540) << Matrix::Bt709 << 0 << Bytes;
            QTest::addRow("%s, 720p", name) << build << QSize(1280, 720) << Matrix::Bt709 << 0 << Bytes;
            QTest::addRow("%s, HD", name) << build << QSize(1920, 1080) << Matrix::Bt709 << 0 << Bytes;
            QTest::addRow("%s, HD, planes off alignment", name) << build << QSize(1920, 1080) << Matrix::Bt709 << 16 << Bytes;
            QTest::addRow("%s, full range", name) << build << QSize(720, 576) << Matrix::Bt601Full << 0 << Bytes;
            QTest::addRow("%s, full range, HD", name) << build << QSize(1920, 1080) << Matrix::Bt601Full << 0 << Bytes;
            QTest::addRow("%s, 10 bits, HD", name) << build << QSize(1920, 1080) << Matrix::Bt709 << 0 << Words;
            QTest::addRow("%s, 10 bits, planes off alignment", name) << build << QSize(1920, 1080) << Matrix::Bt709 << 16 << Words;
            QTest::addRow("%s, 10 bits, odd size", name) << build << QSize(1001, 777) << Matrix::Bt601 << 0 << Words;
            QTest::addRow("%s, 10 bits, PAL", name) << build << QSize(720, 576) << Matrix::Bt601 << 0 << Words;
            QTest::addRow("%s, 10 bits, full range", name) << build << QSize(1280, 720) << Matrix::Bt601Full << 0 << Words;
        }
    }
    void quartersLandInTheirColours()
    {
        QFETCH(platform::VectorBuild, build);
        QFETCH(QSize, size);
        QFETCH(Matrix, matrix);
        QFETCH(int, offset);
        QFETCH(GstVideoFormat, format);
        if (const QString missing = platform::MissingFor(build); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        Picture picture(size, matrix, format, gsize(offset));
        const std::unique_ptr<platform::FrameScaler> scaler = platform::ScalerOfBuild(Area, build);
        const QImage image = gst::Scale(*scaler, picture.frame);
        const QString mismatch = QuarterMismatch(image, matrix);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    // Frames are written in place: the image the window keeps shows the newest frame, without
    // a copy or a new buffer per frame, and stays readable after the scaler is gone (ASan
    // catches a buffer given back too early).
    void aKeptFrameFollowsAndOutlivesTheScaler()
    {
        Picture first(QSize(720, 576), Matrix::Bt601);
        Picture second(QSize(720, 576), Matrix::Bt709); // other colours from the same bytes
        auto scaler = std::make_unique<platform::FrameScaler>(Area);
        const QImage kept = gst::Scale(*scaler, first.frame);
        QVERIFY(QuarterMismatch(kept, Matrix::Bt601).isEmpty());
        for (int turn = 0; turn < 3; ++turn) {
            const QImage next = gst::Scale(*scaler, second.frame);
            QCOMPARE(next.constBits(), kept.constBits());
            QVERIFY(next.cacheKey() != kept.cacheKey()); // a new frame, as the window sees it
        }
        scaler.reset();
        const QString mismatch = QuarterMismatch(kept, Matrix::Bt709);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    // A stream may change its picture size mid-clip: each size gets its own resampler, and the
    // first size again after another is scaled as its own.
    void aNewPictureSizeIsScaledAsItsOwn()
    {
        platform::FrameScaler scaler(Area);
        for (const QSize size : { QSize(720, 576), QSize(1920, 1080), QSize(33, 17), QSize(720, 576) }) {
            Picture picture(size, Matrix::Bt601);
            const QString mismatch = QuarterMismatch(gst::Scale(scaler, picture.frame), Matrix::Bt601);
            QVERIFY2(mismatch.isEmpty(),
                     qPrintable(QStringLiteral("%1x%2: ").arg(size.width()).arg(size.height()) + mismatch));
        }
    }

    // Scalers of later clips take the resampler made last from a shared cache: only one made
    // for the same picture layout and the same area.
    void scalersSharingResamplersKeepTheirOwnSizes()
    {
        const auto cache = std::make_shared<platform::FrameScaler::ResamplerCache>();
        const QSize otherArea(352, 240);
        platform::FrameScaler first(Area, cache), second(otherArea, cache), third(Area, cache);
        for (const QSize size : { QSize(720, 576), QSize(1920, 1080) }) {
            Picture picture(size, Matrix::Bt601);
            for (auto [scaler, area] : { std::pair { &first, Area }, std::pair { &second, otherArea },
                                         std::pair { &third, Area }, std::pair { &first, Area } }) {
                const QString mismatch = QuarterMismatch(gst::Scale(*scaler, picture.frame), Matrix::Bt601, area);
                QVERIFY2(mismatch.isEmpty(),
                         qPrintable(QStringLiteral("%1x%2 onto %3x%4: ").arg(size.width()).arg(size.height())
                                        .arg(area.width()).arg(area.height()) + mismatch));
            }
        }
        QVERIFY(cache->last);
    }

    void otherFormatsGiveNoFrame()
    {
        Picture picture(QSize(720, 576), Matrix::Bt601, GST_VIDEO_FORMAT_NV12);
        platform::FrameScaler scaler(Area);
        QVERIFY(gst::Scale(scaler, picture.frame).isNull());
    }
};

QTEST_GUILESS_MAIN(TestFrameScaler)
#include "tst_framescaler.moc"
