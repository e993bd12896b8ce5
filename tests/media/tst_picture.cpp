// How faithful the picture is on the real frame path (GStreamer decoding of generated clips,
// the stretch over the video area): fine detail keeps its structure against ffmpeg's lanczos
// scale of the same frame, and an interlaced clip with motion shows no combing.

#include "platform/Errors.h"
#include "platform/GstMediaStream.h"
#include "platform/MediaRuntime.h"
#include "platform/VideoDevice.h"
#include "tests/support/ClipMaker.h"
#include "tests/support/MediaWait.h"
#include "tests/support/PictureMeasure.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest/QTest>

using namespace testsupport;
using platform::EOleSysError;
using platform::FrameStatus;

namespace {

constexpr QSize VideoArea(704, 480);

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

QTEST_GUILESS_MAIN(TestPicture)
#include "tst_picture.moc"
