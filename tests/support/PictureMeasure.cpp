/*
 * Measures pictures on their brightness and fetches reference pictures to measure against. LumaOf
 * turns an image into samples, which Ssim compares with a second set for likeness and
 * LineDifferenceEnergy checks for differences between neighbouring lines. The references come from
 * an ffmpeg process that scales the clip and writes raw frames to its output, which are cut up
 * into images. A failed run is recorded as a test failure and gives an empty result.
 */
#include "tests/support/PictureMeasure.h"

#include <QProcess>
#include <QtTest/QTest>

#include <array>
#include <cmath>

namespace testsupport {

namespace {

// Gaussian, sigma 1.5, 11 taps, summing to 1.
std::array<double, 11> Window()
{
    std::array<double, 11> taps { };
    double sum = 0;
    // Tap 5 is the centre, and the weights fall off evenly to both sides.
    for (int i = 0; i < 11; ++i)
        sum += taps[size_t(i)] = std::exp(-double((i - 5) * (i - 5)) / (2 * 1.5 * 1.5));
    for (double& tap : taps)
        tap /= sum;
    return taps;
}

// values filtered by the window along both axes, for the positions where it fits whole.
std::vector<double> Blur(const std::vector<double>& values, int width, int height)
{
    const std::array<double, 11> taps = Window();
    // Eleven taps fit at 10 fewer positions: a width of 320 leaves 310, and result x is centred on
    // input x + 5. Both dimensions must be at least 11.
    const int outWidth = width - 10;
    const int outHeight = height - 10;
    // The first pass keeps the full height because the second needs ten more rows than it puts
    // out. Two passes cost 22 multiplications a sample where a square window would cost 121.
    std::vector<double> across(size_t(outWidth) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < outWidth; ++x) {
            double sum = 0;
            for (int i = 0; i < 11; ++i)
                sum += taps[size_t(i)] * values[size_t(y) * size_t(width) + size_t(x + i)];
            across[size_t(y) * size_t(outWidth) + size_t(x)] = sum;
        }
    std::vector<double> result(size_t(outWidth) * size_t(outHeight));
    for (int y = 0; y < outHeight; ++y)
        for (int x = 0; x < outWidth; ++x) {
            double sum = 0;
            for (int i = 0; i < 11; ++i)
                sum += taps[size_t(i)] * across[size_t(y + i) * size_t(outWidth) + size_t(x)];
            result[size_t(y) * size_t(outWidth) + size_t(x)] = sum;
        }
    return result;
}

} // namespace

Luma LumaOf(const QImage& image)
{
    // In this format a pixel is one QRgb, which the cast of the scan line below relies on.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    Luma luma { rgb.width(), rgb.height(), { } };
    luma.samples.reserve(size_t(rgb.width()) * size_t(rgb.height()));
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        // The weights add up to 1, so samples run from 0 to 255; pure red gives 76.245.
        for (int x = 0; x < rgb.width(); ++x)
            luma.samples.push_back(0.299 * qRed(line[x]) + 0.587 * qGreen(line[x])
                                   + 0.114 * qBlue(line[x]));
    }
    return luma;
}

double Ssim(const Luma& a, const Luma& b)
{
    // Sizes that differ or are too small for the window give -1, the low end of the scale, rather
    // than a test failure.
    if (a.width != b.width || a.height != b.height || a.width < 11 || a.height < 11)
        return -1;
    const size_t count = a.samples.size();
    // The blurred products give the local variances and covariance below, as the mean of the
    // product less the product of the means.
    std::vector<double> aa(count), bb(count), ab(count);
    for (size_t i = 0; i < count; ++i) {
        aa[i] = a.samples[i] * a.samples[i];
        bb[i] = b.samples[i] * b.samples[i];
        ab[i] = a.samples[i] * b.samples[i];
    }
    const std::vector<double> meanA = Blur(a.samples, a.width, a.height);
    const std::vector<double> meanB = Blur(b.samples, a.width, a.height);
    const std::vector<double> meanAa = Blur(aa, a.width, a.height);
    const std::vector<double> meanBb = Blur(bb, a.width, a.height);
    const std::vector<double> meanAb = Blur(ab, a.width, a.height);
    // These keep the quotient defined where means and variances are zero: two black pictures give
    // C1 * C2 over itself, so 1.
    constexpr double C1 = (0.01 * 255) * (0.01 * 255);
    constexpr double C2 = (0.03 * 255) * (0.03 * 255);
    double sum = 0;
    for (size_t i = 0; i < meanA.size(); ++i) {
        const double ma = meanA[i], mb = meanB[i];
        const double va = meanAa[i] - ma * ma, vb = meanBb[i] - mb * mb, cov = meanAb[i] - ma * mb;
        // For flat pictures of 100 and 110 the variances vanish and leave 22006.5 / 22106.5, about
        // 0.995.
        sum += ((2 * ma * mb + C1) * (2 * cov + C2)) / ((ma * ma + mb * mb + C1) * (va + vb + C2));
    }
    return sum / double(meanA.size());
}

double LineDifferenceEnergy(const Luma& luma)
{
    // A single line has no neighbour, and the division below would be by zero.
    if (luma.height < 2)
        return 0;
    double sum = 0;
    for (int y = 0; y + 1 < luma.height; ++y)
        for (int x = 0; x < luma.width; ++x) {
            // Squaring makes strong jumps between lines, such as the combing of interlaced fields,
            // outweigh gentle slopes. Lines of 0, 10 and 0 average to 100, a flat picture to 0.
            const double difference = luma.At(x, y + 1) - luma.At(x, y);
            sum += difference * difference;
        }
    return sum / (double(luma.height - 1) * luma.width);
}

namespace {

// ffmpeg's decode of clip through filter, as frames of size in RGB24; empty after a recorded
// failure.
QList<QImage> ScaledFrames(const QString& clip, QSize size, const QString& filter, int count)
{
    QProcess ffmpeg;
    // The file: prefix keeps ffmpeg from reading a colon in the name as a protocol, and -nostdin
    // keeps it off the test's input.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 { QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                   QStringLiteral("-nostdin"), QStringLiteral("-i"), QStringLiteral("file:") + clip,
                   QStringLiteral("-vf"), filter, QStringLiteral("-frames:v"), QString::number(count),
                   QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                   QStringLiteral("rgb24"), QStringLiteral("-") });
    const bool finished = ffmpeg.waitForFinished(60000);
    const QByteArray bytes = ffmpeg.readAllStandardOutput();
    // Three bytes a pixel with no padding: 320x240 takes 230400. A remainder means a frame was cut
    // short. Fewer whole frames than count pass, as from a short clip.
    const qsizetype frameBytes = qsizetype(size.width()) * size.height() * 3;
    if (!finished || ffmpeg.exitCode() != 0 || bytes.isEmpty() || bytes.size() % frameBytes != 0) {
        QTest::qFail(qPrintable(QStringLiteral("ffmpeg gave no reference frame of %1: %2")
                                    .arg(clip, QString::fromLocal8Bit(ffmpeg.readAllStandardError()))),
                     __FILE__, __LINE__);
        return { };
    }
    QList<QImage> frames;
    // The inner image borrows the bytes, and the conversion gives the frame memory of its own that
    // outlives them. The line length is passed because QImage otherwise expects lines aligned to
    // four bytes.
    for (qsizetype at = 0; at < bytes.size(); at += frameBytes)
        frames.append(QImage(reinterpret_cast<const uchar*>(bytes.constData() + at), size.width(), size.height(),
                             size.width() * 3, QImage::Format_RGB888)
                          .convertToFormat(QImage::Format_RGB32));
    return frames;
}

QString LanczosScale(QSize size)
{
    return QStringLiteral("scale=%1:%2:flags=lanczos").arg(size.width()).arg(size.height());
}

} // namespace

QImage LanczosReference(const QString& clip, QSize size, int index)
{
    // The escaped comma belongs to eq; a bare one would start the next filter. Index 2 at 320x240
    // gives select=eq(n\,2),scale=320:240:flags=lanczos. Frames count from 0, and an index past
    // the end yields no bytes, hence a recorded failure and a null image.
    const QList<QImage> frames
        = ScaledFrames(clip, size, QStringLiteral("select=eq(n\\,%1),").arg(index) + LanczosScale(size), 1);
    return frames.isEmpty() ? QImage() : frames.first();
}

QList<QImage> LanczosReferences(const QString& clip, QSize size, int count)
{
    // Without a select step the frames start at the clip's first, so entry i matches
    // LanczosReference with index i, from one decode instead of many.
    return ScaledFrames(clip, size, LanczosScale(size), count);
}

} // namespace testsupport
