// How faithful the picture is on the real frame path (GStreamer decoding of generated clips,
// the stretch over the video area): fine detail keeps its structure against ffmpeg's lanczos
// scale of the same frame, an interlaced clip with motion shows no combing and moves at its
// field rate without losing detail, and colour bars keep the colours of the matrix and range
// their stream signals.

#include "platform/Errors.h"
#include "platform/GstMediaStream.h"
#include "platform/MediaRuntime.h"
#include "platform/VideoDevice.h"
#include "tests/support/ClipMaker.h"
#include "tests/support/MediaWait.h"
#include "tests/support/PictureMeasure.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <algorithm>
#include <numeric>
#include <set>
#include <vector>

using namespace testsupport;
using platform::EOleSysError;
using platform::FrameStatus;

namespace {

constexpr QSize VideoArea(704, 480);

// Runs ffmpeg with arguments; its standard output, or an empty array after recording a test
// failure with its message.
QByteArray RunFfmpeg(const QStringList& arguments)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList { QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                                                         QStringLiteral("error"), QStringLiteral("-nostdin") }
                                               + arguments);
    const bool finished = ffmpeg.waitForFinished(60000);
    const QByteArray output = ffmpeg.readAllStandardOutput();
    if (!finished || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0) {
        QTest::qFail(qPrintable(QStringLiteral("ffmpeg %1: %2").arg(arguments.join(u' '),
                                                                    QString::fromLocal8Bit(ffmpeg.readAllStandardError()))),
                     __FILE__, __LINE__);
        return { };
    }
    return output.isEmpty() ? QByteArray("done") : output;
}

// Whether ffmpeg has the encoder.
bool FfmpegEncodes(const QString& encoder)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), { QStringLiteral("-hide_banner"), QStringLiteral("-h"),
                                             QStringLiteral("encoder=") + encoder });
    ffmpeg.waitForFinished(10000);
    return ffmpeg.readAllStandardOutput().contains("Encoder " + encoder.toLatin1());
}

// The largest difference of any channel between shown and reference over the points where the
// reference is flat (its 17 x 9 neighbourhood within one level: the inside of each bar, away
// from the edges the two stretches draw differently), with the count of points and the worst
// one; the colours of the worst point in worst.
struct ColourMismatch {
    int largest = 0;
    int points = 0;
    QPoint at;
    QRgb shown = 0, reference = 0;
};

ColourMismatch CompareFlatAreas(const QImage& shown, const QImage& reference)
{
    const auto close = [](QRgb a, QRgb b, int within) {
        return std::abs(qRed(a) - qRed(b)) <= within && std::abs(qGreen(a) - qGreen(b)) <= within
            && std::abs(qBlue(a) - qBlue(b)) <= within;
    };
    ColourMismatch result;
    for (int y = 4; y < reference.height() - 4; y += 4) {
        for (int x = 8; x < reference.width() - 8; x += 4) {
            const QRgb want = reference.pixel(x, y);
            bool flat = true;
            for (int dy = -4; dy <= 4 && flat; ++dy)
                for (int dx = -8; dx <= 8 && flat; ++dx)
                    flat = close(reference.pixel(x + dx, y + dy), want, 1);
            if (!flat)
                continue;
            ++result.points;
            const QRgb got = shown.pixel(x, y);
            const int difference = std::max({ std::abs(qRed(got) - qRed(want)), std::abs(qGreen(got) - qGreen(want)),
                                              std::abs(qBlue(got) - qBlue(want)) });
            if (difference >= result.largest) {
                result = { difference, result.points, QPoint(x, y), got, want };
            }
        }
    }
    return result;
}

// The number a Picture::Numbered frame carries: eight upright stripes, bit 0 leftmost, light
// for a set bit.
int FrameNumber(const QImage& frame)
{
    int number = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if (qGray(frame.pixel((2 * bit + 1) * frame.width() / 16, frame.height() / 2)) > 128)
            number |= 1 << bit;
    }
    return number;
}

// The luma of every fourth pixel of every fourth line, to find the reference frame a picture
// shows.
std::vector<double> Coarse(const Luma& luma)
{
    std::vector<double> samples;
    for (int y = 0; y < luma.height; y += 4)
        for (int x = 0; x < luma.width; x += 4)
            samples.push_back(luma.At(x, y));
    return samples;
}

double SquareDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return sum;
}

enum class Scan { Progressive, Interlaced, Pulldown };

QString Rgb(QRgb colour) { return QStringLiteral("%1,%2,%3").arg(qRed(colour)).arg(qGreen(colour)).arg(qBlue(colour)); }

} // namespace

Q_DECLARE_METATYPE(Scan)

class TestPicture : public QObject {
    Q_OBJECT

private:
    // A stream of clip, opened, prepared and running, or null after a recorded failure.
    std::unique_ptr<platform::MediaStream> Started(const QString& clip);
    // The first frame of clip as the stream shows it, or a null image after a recorded failure.
    QImage FirstFrame(const QString& clip);
    // Every frame the stream shows while clip plays to its end, copied as it comes (the next
    // one is written over its pixels); empty after a recorded failure.
    QList<QImage> AllFrames(const QString& clip);

    int m_argc = 0;
    char** m_argv = nullptr;
    platform::MediaRuntime m_runtime { m_argc, m_argv };
    std::unique_ptr<platform::VideoDevice> m_device;
    std::unique_ptr<platform::MediaStreamFactory> m_factory;
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void fineDetailKeepsItsStructure_data();
    void fineDetailKeepsItsStructure();
    void interlacedMotionShowsNoCombing();
    void everyFieldIsAPicture_data();
    void everyFieldIsAPicture();
    void fullMotionKeepsTheDetail();
    void barsKeepTheSignalledColours_data();
    void barsKeepTheSignalledColours();
};

void TestPicture::initTestCase()
{
    if (const QString missing = ClipMakerMissing(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    QVERIFY(m_dir.isValid());
    m_device = platform::VideoDevice::Create();
    m_factory = platform::CreateGstMediaStreamFactory();
}

void TestPicture::cleanupTestCase()
{
    m_factory.reset();
    m_device.reset();
}

std::unique_ptr<platform::MediaStream> TestPicture::Started(const QString& clip)
{
    auto stream = m_factory->Create();
    try {
        stream->AddVideoStream(m_device.get(), VideoArea);
        stream->OpenFile(QFile::encodeName(clip).toStdString());
        while (stream->WaitForOpen() == platform::OpenStatus::Opening)
            testsupport::WaitForMedia();
        stream->PrepareVideo();
        stream->Run();
    } catch (const EOleSysError& error) {
        QTest::qFail(qPrintable(clip + QStringLiteral(" does not play: ")
                                + QString::fromStdString(error.Message())),
                     __FILE__, __LINE__);
        return { };
    }
    return stream;
}

QImage TestPicture::FirstFrame(const QString& clip)
{
    auto stream = Started(clip);
    if (!stream)
        return { };
    // The first frame may have become current while the clip opened.
    QImage frame = stream->CurrentFrame().copy();
    FrameStatus status = FrameStatus::NewFrame;
    while (frame.isNull() && (status = stream->Update()) == FrameStatus::Late)
        testsupport::WaitForMedia();
    if (frame.isNull() && status == FrameStatus::NewFrame)
        frame = stream->CurrentFrame().copy();
    stream->Stop();
    if (frame.isNull())
        QTest::qFail(qPrintable(clip + QStringLiteral(" shows no frame")), __FILE__, __LINE__);
    return frame;
}

QList<QImage> TestPicture::AllFrames(const QString& clip)
{
    auto stream = Started(clip);
    if (!stream)
        return { };
    QList<QImage> frames;
    if (!stream->CurrentFrame().isNull()) // shown while the clip opened
        frames.append(stream->CurrentFrame().copy());
    QElapsedTimer bound;
    bound.start();
    for (FrameStatus status = FrameStatus::Late; bound.elapsed() < 30000;) {
        while ((status = stream->Update()) == FrameStatus::Late)
            testsupport::WaitForMedia();
        if (status != FrameStatus::NewFrame)
            break;
        frames.append(stream->CurrentFrame().copy());
    }
    stream->Stop();
    if (frames.isEmpty())
        QTest::qFail(qPrintable(clip + QStringLiteral(" shows no frame")), __FILE__, __LINE__);
    return frames;
}

// A zone plate with text, against ffmpeg's lanczos scale of the same frame. Nearest neighbour
// drops lines and columns (measured SSIM: PAL 0.952, CIF 0.925) or takes every n-th pixel of
// a reduced decode (HD 0.736); a bilinear stretch of the full picture whose filter does not
// widen with the ratio aliases HD (0.845); a bicubic one blurs its finest detail (0.975); the
// Lanczos stretch gives 0.9998, 0.9996 and 0.9996.
void TestPicture::fineDetailKeepsItsStructure_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("least");
    QTest::newRow("PAL") << QSize(720, 576) << 0.98;
    QTest::newRow("HD") << QSize(1920, 1080) << 0.99;
    QTest::newRow("CIF, stretched up") << QSize(352, 288) << 0.99;
}

void TestPicture::fineDetailKeepsItsStructure()
{
    QFETCH(QSize, size);
    QFETCH(double, least);
    ClipOptions options;
    options.size = size;
    options.seconds = 0.5;
    options.picture = Picture::Chart;
    const QString clip = MakeClip(m_dir.filePath(QStringLiteral("chart.bin")), options);
    QVERIFY(!clip.isEmpty());
    const QImage reference = LanczosReference(clip, VideoArea);
    QVERIFY(!reference.isNull());
    const QImage shown = FirstFrame(clip);
    QVERIFY(!shown.isNull());
    const double ssim = Ssim(LumaOf(shown), LumaOf(reference));
    qInfo("SSIM %.4f", ssim);
    QVERIFY2(ssim >= least, qPrintable(QStringLiteral("SSIM %1").arg(ssim, 0, 'f', 4)));
}

// The same chart interlaced (each field a different instant of the pan) against the
// progressive clip's first frame, which shows the instant of the first field: woven fields
// comb every edge that moved, so the line-to-line difference climbs above the progressive
// picture's (measured: 1.30 times it woven, 0.40 deinterlaced) and the structure falls apart
// (SSIM 0.77 woven, 0.93 deinterlaced).
void TestPicture::interlacedMotionShowsNoCombing()
{
    ClipOptions options;
    options.size = QSize(720, 576);
    options.seconds = 0.5;
    options.picture = Picture::Chart;
    const QString progressive = MakeClip(m_dir.filePath(QStringLiteral("progressive.bin")), options);
    options.interlaced = true;
    const QString interlaced = MakeClip(m_dir.filePath(QStringLiteral("interlaced.bin")), options);
    QVERIFY(!progressive.isEmpty() && !interlaced.isEmpty());
    const QImage reference = LanczosReference(progressive, VideoArea);
    QVERIFY(!reference.isNull());
    const QImage shown = FirstFrame(interlaced);
    QVERIFY(!shown.isNull());

    const Luma shownLuma = LumaOf(shown);
    const Luma referenceLuma = LumaOf(reference);
    const double combing = LineDifferenceEnergy(shownLuma) / LineDifferenceEnergy(referenceLuma);
    const double ssim = Ssim(shownLuma, referenceLuma);
    const QString measured = QStringLiteral("line difference %1 times the progressive picture's, SSIM %2")
                                 .arg(combing, 0, 'f', 3).arg(ssim, 0, 'f', 4);
    qInfo("%s", qPrintable(measured));
    QVERIFY2(combing <= 1.0, qPrintable(measured));
    QVERIFY2(ssim >= 0.9, qPrintable(measured));
}

// Interlaced television moves as it was filmed: a picture for every field, 50 or 59.94 a
// second, each showing its own instant, where one picture per frame showed every other
// instant (numbers 0, 2, 4, ...). Progressive clips keep their own rate: one picture per
// frame, none twice; so does film flagged for 3:2 pulldown (soft telecine), 23.976 a
// second. The numbers must come in order, the last one last; a loaded machine may drop late
// ones (see the bound below). (At the end GStreamer's
// deinterlacer makes the last field but one, which has no field after it, by a vertical
// filter over both fields: a blend that may read as the last number.)
void TestPicture::everyFieldIsAPicture_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("rate"); // frames a second
    QTest::addColumn<Scan>("scan");
    QTest::addColumn<int>("pictures"); // in the 1.6 s clip
    QTest::newRow("576i: 50 fields a second") << QSize(720, 576) << "25" << Scan::Interlaced << 80;
    QTest::newRow("480i: 59.94 fields a second") << QSize(720, 480) << "30000/1001" << Scan::Interlaced << 96;
    QTest::newRow("25p keeps its rate") << QSize(720, 576) << "25" << Scan::Progressive << 40;
    QTest::newRow("50p keeps its rate") << QSize(720, 576) << "50" << Scan::Progressive << 80;
    QTest::newRow("soft telecine keeps the film's rate") << QSize(720, 480) << "30000/1001" << Scan::Pulldown << 39;
}

void TestPicture::everyFieldIsAPicture()
{
    QFETCH(QSize, size);
    QFETCH(QString, rate);
    QFETCH(Scan, scan);
    QFETCH(int, pictures);
    ClipOptions options;
    options.size = size;
    options.seconds = 1.6;
    options.rate = rate;
    options.interlaced = scan == Scan::Interlaced;
    options.pulldown = scan == Scan::Pulldown;
    // GStreamer's program stream demuxer garbles pictures of ffmpeg's soft-telecined program
    // streams (ffmpeg's own decode of the same file does not): the elementary stream shows
    // what the deinterlacer makes of the flags.
    if (options.pulldown)
        options.container = Container::Elementary;
    options.picture = Picture::Numbered;
    const QString clip = MakeClip(m_dir.filePath(QStringLiteral("numbered.bin")), options);
    QVERIFY(!clip.isEmpty());
    const QList<QImage> frames = AllFrames(clip);
    QVERIFY(!frames.isEmpty());

    QList<int> numbers;
    QStringList shown;
    for (const QImage& frame : frames) {
        numbers.append(FrameNumber(frame));
        shown.append(QString::number(numbers.last()));
    }
    const int distinct = int(std::set<int>(numbers.begin(), numbers.end()).size());
    const QString measured = QStringLiteral("%1 pictures of %2 (%3 distinct), %4 a second of clip: %5")
                                 .arg(numbers.size()).arg(pictures).arg(distinct)
                                 .arg(distinct / options.seconds, 0, 'f', 1).arg(shown.join(u' '));
    qInfo("%s", qPrintable(measured));
    QVERIFY2(std::is_sorted(numbers.begin(), numbers.end()), qPrintable(measured));
    QVERIFY2(numbers.last() == pictures - 1, qPrintable(measured));
    QVERIFY2(numbers.size() <= pictures, qPrintable(measured));
    // The fault this catches shows half the pictures (one per frame of a 50i clip, every other
    // one of a progressive clip). A quarter may go missing: the clip plays by the clock on two
    // cores shared with other tests, and the sink drops what a burst of load made late.
    QVERIFY2(distinct >= pictures * 3 / 4, qPrintable(measured));
}

// Full motion must not cost detail: each picture shown of an interlaced zone plate panning
// one pixel a field, against the 50p source it was woven from (the picture of the same
// instant, found as the closest one), both stretched to the area. One picture per frame
// scored a median SSIM of 0.957 (each at the instant of its top field; 0.61 against the
// bottom field's, which it stood for on the screen); a picture per field must keep at least
// that (measured 0.978), and none fall into combing or a blur (0.77 woven, 0.91 each field's
// lines doubled).
void TestPicture::fullMotionKeepsTheDetail()
{
    ClipOptions options;
    options.size = QSize(720, 576);
    options.seconds = 1.2;
    options.picture = Picture::Chart;
    options.rate = QStringLiteral("50");
    const QString source = MakeClip(m_dir.filePath(QStringLiteral("source.bin")), options);
    options.rate = QStringLiteral("25");
    options.interlaced = true;
    const QString interlaced = MakeClip(m_dir.filePath(QStringLiteral("interlaced.bin")), options);
    QVERIFY(!source.isEmpty() && !interlaced.isEmpty());
    const QList<QImage> references = LanczosReferences(source, VideoArea, 60);
    QCOMPARE(references.size(), 60);
    const QList<QImage> frames = AllFrames(interlaced);
    QVERIFY(!frames.isEmpty());

    std::vector<Luma> referenceLuma;
    std::vector<std::vector<double>> referenceCoarse;
    for (const QImage& reference : references) {
        referenceLuma.push_back(LumaOf(reference));
        referenceCoarse.push_back(Coarse(referenceLuma.back()));
    }
    std::vector<double> scores;
    QStringList shown;
    for (const QImage& frame : frames) {
        const Luma luma = LumaOf(frame);
        const std::vector<double> coarse = Coarse(luma);
        std::vector<size_t> order(references.size());
        std::iota(order.begin(), order.end(), size_t(0));
        std::partial_sort(order.begin(), order.begin() + 2, order.end(), [&](size_t a, size_t b) {
            return SquareDifference(coarse, referenceCoarse[a]) < SquareDifference(coarse, referenceCoarse[b]);
        });
        scores.push_back(std::max(Ssim(luma, referenceLuma[order[0]]), Ssim(luma, referenceLuma[order[1]])));
        shown.append(QString::number(scores.back(), 'f', 3));
    }
    std::vector<double> sorted = scores;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    const QString measured = QStringLiteral("%1 pictures, SSIM median %2, worst %3: %4")
                                 .arg(scores.size()).arg(median, 0, 'f', 4).arg(sorted.front(), 0, 'f', 4)
                                 .arg(shown.join(u' '));
    qInfo("%s", qPrintable(measured));
    QVERIFY2(median >= 0.957, qPrintable(measured));
    QVERIFY2(sorted.front() >= 0.93, qPrintable(measured));
}

// Colour bars against ffmpeg's decode of the same clip with the matrix and range the stream
// signals (BT.709 for an untagged HD stream, BT.601 for SD), scaled to the area with full
// chroma and exact rounding: inside every bar the viewer is within 4 levels. libyuv's
// fixed-point BT.709 put HD blue 10-22 levels off (blue 1,0,243 for 0,0,253).
void TestPicture::barsKeepTheSignalledColours_data()
{
    QTest::addColumn<QStringList>("make"); // ffmpeg's arguments between the source and the file
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("matrix"); // what the reference decodes with
    QTest::addColumn<QString>("range");
    const QStringList mpeg2 { QStringLiteral("-c:v"), QStringLiteral("mpeg2video"), QStringLiteral("-q:v"),
                              QStringLiteral("1"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p") };
    const QStringList bt709 { QStringLiteral("-color_primaries"), QStringLiteral("bt709"), QStringLiteral("-color_trc"),
                              QStringLiteral("bt709"), QStringLiteral("-colorspace"), QStringLiteral("bt709") };
    const QStringList interlaced { QStringLiteral("-flags"), QStringLiteral("+ilme+ildct"), QStringLiteral("-top"),
                                   QStringLiteral("1") };
    const QString hdBars = QStringLiteral("smptehdbars=size=1920x1080:rate=25");
    const QString sdBars = QStringLiteral("smptebars=size=720x576:rate=25");
    const QStringList program { QStringLiteral("-f"), QStringLiteral("mpeg") };
    QTest::newRow("HD 1080i tagged BT.709") << mpeg2 + bt709 + interlaced + program << hdBars << "bt709" << "tv";
    QTest::newRow("HD untagged") << mpeg2 + program << hdBars << "bt709" << "tv";
    QTest::newRow("SD tagged BT.601")
        << mpeg2 + QStringList { QStringLiteral("-colorspace"), QStringLiteral("bt470bg") } + program << sdBars
        << "bt601" << "tv";
    QTest::newRow("SD untagged") << mpeg2 + program << sdBars << "bt601" << "tv";
    // The rarer matrices MPEG-2 and H.264 can signal.
    QTest::newRow("SD tagged SMPTE 240M")
        << mpeg2 + QStringList { QStringLiteral("-colorspace"), QStringLiteral("smpte240m") } + program << sdBars
        << "smpte240m" << "tv";
    QTest::newRow("SD tagged FCC")
        << mpeg2 + QStringList { QStringLiteral("-colorspace"), QStringLiteral("fcc") } + program << sdBars << "fcc"
        << "tv";
    QTest::newRow("HD H.264 tagged BT.2020")
        << QStringList { QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-qp"), QStringLiteral("0"),
                         QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-colorspace"),
                         QStringLiteral("bt2020nc"), QStringLiteral("-f"), QStringLiteral("mpegts") }
        << hdBars << "bt2020" << "tv";
    // MPEG-2 cannot signal full range; H.264 can.
    QTest::newRow("HD H.264 full range")
        << QStringList { QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-qp"), QStringLiteral("0"),
                         QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-color_range"),
                         QStringLiteral("pc"), QStringLiteral("-f"), QStringLiteral("mpegts") }
                + bt709
        << hdBars << "bt709" << "pc";
}

void TestPicture::barsKeepTheSignalledColours()
{
    QFETCH(QStringList, make);
    QFETCH(QString, source);
    QFETCH(QString, matrix);
    QFETCH(QString, range);
    if (make.contains(QStringLiteral("libx264")) && !FfmpegEncodes(QStringLiteral("libx264")))
        QSKIP("ffmpeg has no libx264 here");
    const QString clip = m_dir.filePath(QStringLiteral("bars.bin"));
    // The bars are made as 4:4:4 and go to 4:2:0 as the encoder takes them.
    QVERIFY(!RunFfmpeg(QStringList { QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                                     QStringLiteral("-i"), source, QStringLiteral("-frames:v"), QStringLiteral("3") }
                       + make + QStringList { QStringLiteral("file:") + clip })
                 .isEmpty());
    const QByteArray rgb = RunFfmpeg(
        { QStringLiteral("-i"), QStringLiteral("file:") + clip, QStringLiteral("-frames:v"), QStringLiteral("1"),
          QStringLiteral("-vf"),
          QStringLiteral("scale=%1:%2:flags=bicubic+accurate_rnd+full_chroma_int+full_chroma_inp:"
                         "in_color_matrix=%3:in_range=%4:out_range=pc,format=rgb24")
              .arg(VideoArea.width()).arg(VideoArea.height()).arg(matrix, range),
          QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-") });
    QCOMPARE(rgb.size(), qsizetype(VideoArea.width()) * VideoArea.height() * 3);
    const QImage reference = QImage(reinterpret_cast<const uchar*>(rgb.constData()), VideoArea.width(),
                                    VideoArea.height(), VideoArea.width() * 3, QImage::Format_RGB888)
                                 .convertToFormat(QImage::Format_RGB32);
    const QImage shown = FirstFrame(clip);
    QVERIFY(!shown.isNull());

    const ColourMismatch mismatch = CompareFlatAreas(shown, reference);
    const QString measured = QStringLiteral("largest difference %1 over %2 points inside the bars; at %3,%4: %5 for %6")
                                 .arg(mismatch.largest).arg(mismatch.points).arg(mismatch.at.x()).arg(mismatch.at.y())
                                 .arg(Rgb(mismatch.shown), Rgb(mismatch.reference));
    qInfo("%s", qPrintable(measured));
    QVERIFY2(mismatch.points > 2000, qPrintable(measured));
    QVERIFY2(mismatch.largest <= 4, qPrintable(measured));
}

QTEST_GUILESS_MAIN(TestPicture)
#include "tst_picture.moc"
