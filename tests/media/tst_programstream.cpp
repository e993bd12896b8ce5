// DVD-style program streams (as DVD authoring writes them: MPEG-2 at 6 Mb/s in 2 KB packs,
// groups of 12 pictures, 224 kb/s MP2) played in real time by the GStreamer media layer in the
// test bed: every frame is shown in its turn, and none is held over two frame durations. A
// pack stamps only the first picture that starts in it, so such a stream has pictures without
// a time stamp of their own; the same pictures in a transport stream all have one.

#include "platform/Errors.h"
#include "platform/GstMediaStream.h"
#include "platform/MediaRuntime.h"
#include "platform/VideoDevice.h"
#include "tests/support/ClipMaker.h"
#include "tests/support/LatePictures.h"
#include "tests/support/MediaWait.h"
#include "tests/support/RecordingMaker.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest/QTest>

using namespace testsupport;
using platform::EOleSysError;
using platform::FrameStatus;

namespace {

constexpr QSize VideoArea(704, 480);
constexpr int FrameMs = 40;  // 25 frames a second
constexpr int Frames = 250;  // 10 s: the numbers stay below 256

struct Shown {
    int number;
    qint64 atMs; // when the frame loop took it, from the start of the run
};

QString List(const QList<Shown>& shown)
{
    QStringList items;
    for (const Shown& frame : shown)
        items.append(QStringLiteral("%1@%2").arg(frame.number).arg(frame.atMs));
    return items.join(u' ');
}

// What is wrong with the frames shown; empty when nothing is.
QString TimingFault(const QList<Shown>& shown)
{
    if (shown.isEmpty())
        return QStringLiteral("no picture");
    QList<int> missing;
    for (qsizetype i = 1; i < shown.size(); ++i) {
        const Shown& before = shown[i - 1];
        const Shown& frame = shown[i];
        if (frame.number <= before.number)
            return QStringLiteral("%1 after %2: %3").arg(frame.number).arg(before.number).arg(List(shown));
        // A frame taken late by a busy loop is still taken: the one before stays longer only
        // when the next one came late out of the pipeline, or not at all.
        if (frame.atMs - before.atMs > 2 * FrameMs)
            return QStringLiteral("%1 held %2 ms (then %3): %4")
                .arg(before.number).arg(frame.atMs - before.atMs).arg(frame.number).arg(List(shown));
        for (int number = before.number + 1; number < frame.number; ++number)
            missing.append(number);
    }
    if (shown.last().number != Frames - 1)
        return QStringLiteral("ends at %1: %2").arg(shown.last().number).arg(List(shown));
    if (missing.size() > LatePicturesAllowed(Frames))
        return QStringLiteral("%1 frames never shown: %2").arg(missing.size()).arg(List(shown));
    return { };
}

} // namespace

Q_DECLARE_METATYPE(Container)

class TestProgramStream : public QObject {
    Q_OBJECT

private:
    std::optional<QList<Shown>> Play(const QString& path);

    int m_argc = 0;
    char** m_argv = nullptr;
    platform::MediaRuntime m_runtime { m_argc, m_argv };
    std::unique_ptr<platform::VideoDevice> m_device;
    std::unique_ptr<platform::MediaStreamFactory> m_factory;
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void everyFrameShownInItsTurn_data();
    void everyFrameShownInItsTurn();
};

void TestProgramStream::initTestCase()
{
    if (const QString missing = ClipMakerMissing(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    QVERIFY(m_dir.isValid());
    m_device = platform::VideoDevice::Create();
    m_factory = platform::CreateGstMediaStreamFactory();
}

void TestProgramStream::cleanupTestCase()
{
    m_factory.reset();
    m_device.reset();
}

// Opens and plays path to its end as the viewer's frame loop does, with its sound.
std::optional<QList<Shown>> TestProgramStream::Play(const QString& path)
{
    auto stream = m_factory->Create();
    try {
        stream->AddVideoStream(m_device.get(), VideoArea);
        stream->AddAudioStream();
        stream->OpenFile(QFile::encodeName(path).toStdString());
        while (stream->WaitForOpen() == platform::OpenStatus::Opening)
            WaitForMedia();
        stream->PrepareVideo();
        stream->Run();
    } catch (const EOleSysError& error) {
        QTest::qFail(qPrintable(QStringLiteral("the open fails: %1").arg(QString::fromStdString(error.Message()))),
                     __FILE__, __LINE__);
        return std::nullopt;
    }
    QList<Shown> shown;
    QElapsedTimer timer;
    timer.start();
    if (!stream->CurrentFrame().isNull()) // shown while the clip opened
        shown.append({ FrameNumber(stream->CurrentFrame()), 0 });
    for (FrameStatus status; timer.elapsed() < 60000 && (status = stream->Update()) != FrameStatus::Ended;) {
        if (status == FrameStatus::NewFrame)
            shown.append({ FrameNumber(stream->CurrentFrame()), timer.elapsed() });
        else
            WaitForMedia(5);
    }
    stream->Stop();
    return shown;
}

void TestProgramStream::everyFrameShownInItsTurn_data()
{
    QTest::addColumn<Container>("container");
    QTest::newRow("DVD-style program stream") << Container::Dvd;
    QTest::newRow("the same pictures in a transport stream") << Container::Transport;
}

void TestProgramStream::everyFrameShownInItsTurn()
{
    QFETCH(Container, container);
    ClipOptions options;
    options.size = QSize(720, 576);
    options.seconds = Frames / 25.0;
    options.picture = Picture::Numbered;
    options.toneHz = 440;
    options.container = container;
    const QString path = MakeClip(m_dir.filePath(QStringLiteral("clip%1.bin").arg(int(container))), options);
    QVERIFY(!path.isEmpty());
    const std::optional<QList<Shown>> shown = Play(path);
    QVERIFY(shown);
    const QString fault = TimingFault(*shown);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

QTEST_GUILESS_MAIN(TestProgramStream)
#include "tst_programstream.moc"
