// How faithful the picture is on the real frame path (GStreamer decoding of generated clips,
// the stretch over the video area): fine detail keeps its structure against ffmpeg's lanczos
// scale of the same frame, an interlaced clip with motion shows no combing, and colour bars
// keep the colours of the matrix and range their stream signals.

#include "platform/Errors.h"
#include "platform/GstMediaStream.h"
#include "platform/MediaRuntime.h"
#include "platform/VideoDevice.h"
#include "tests/support/ClipMaker.h"
#include "tests/support/MediaWait.h"
#include "tests/support/PictureMeasure.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QTest>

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

QString Rgb(QRgb colour) { return QStringLiteral("%1,%2,%3").arg(qRed(colour)).arg(qGreen(colour)).arg(qBlue(colour)); }

} // namespace

class TestPicture : public QObject {
    Q_OBJECT

private:
    // The first frame of clip as the stream shows it, or a null image after a recorded failure.
    QImage FirstFrame(const QString& clip);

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

QImage TestPicture::FirstFrame(const QString& clip)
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
