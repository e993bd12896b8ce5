// The GStreamer media layer with real decoding of generated clips. Runs inside the test bed
// (tests/testbed/testbed-run): the sound cases record the test bed's null sink.

#include "platform/Errors.h"
#include "platform/GstMediaStream.h"
#include "platform/gst/GstPtr.h"
#include "platform/gst/GstStateChange.h"
#include "platform/MediaRuntime.h"
#include "platform/VideoDevice.h"
#include "tests/support/ClipMaker.h"
#include "tests/support/LatePictures.h"
#include "tests/support/MediaWait.h"
#include "tests/support/EnvironmentOverride.h"
#include "tests/support/ToneProbe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest/QTest>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <sys/stat.h>

using namespace testsupport;
using platform::EOleSysError;
using platform::FrameStatus;
using platform::MediaStream;
namespace media_error = platform::media_error;
namespace gst = platform::gst;

namespace {

constexpr QSize VideoArea(704, 480);

enum class Sound { Off, On };
enum class BadFile { Missing, Empty, Garbage, Text, Folder, Fifo, SoundOnly };

// Every pixel of frame that expected gives a colour for within tolerance of it; otherwise a
// description of the first pixel that is not.
QString PictureMismatch(const QImage& frame,
                        const std::function<std::optional<QColor>(int x, int y)>& expected,
                        int tolerance = 10)
{
    if (frame.isNull())
        return QStringLiteral("no frame");
    if (frame.size() != VideoArea || frame.format() != QImage::Format_RGB32)
        return QStringLiteral("frame is %1x%2, format %3")
            .arg(frame.width())
            .arg(frame.height())
            .arg(int(frame.format()));
    for (int y = 0; y < frame.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
        for (int x = 0; x < frame.width(); ++x) {
            const std::optional<QColor> colour = expected(x, y);
            const QRgb pixel = line[x];
            if (colour
                && (std::abs(qRed(pixel) - colour->red()) > tolerance
                    || std::abs(qGreen(pixel) - colour->green()) > tolerance
                    || std::abs(qBlue(pixel) - colour->blue()) > tolerance))
                return QStringLiteral("pixel %1,%2 is %3, expected %4")
                    .arg(x)
                    .arg(y)
                    .arg(QColor(pixel).name(), colour->name());
        }
    }
    return { };
}

// The whole frame in colour.
QString ColourMismatch(const QImage& frame, const QColor& colour, int tolerance = 10)
{
    return PictureMismatch(frame, [&](int, int) { return std::optional(colour); }, tolerance);
}

// The four quarters of a Picture::Quadrants clip, each over its quarter of the area; a band
// along the middle lines is left out, where scaling and chroma subsampling blend them.
QString QuarterMismatch(const QImage& frame)
{
    constexpr int Band = 8;
    const int middleX = VideoArea.width() / 2;
    const int middleY = VideoArea.height() / 2;
    return PictureMismatch(frame, [&](int x, int y) -> std::optional<QColor> {
        if (std::abs(x - middleX) < Band || std::abs(y - middleY) < Band)
            return std::nullopt;
        const bool right = x >= middleX;
        const bool bottom = y >= middleY;
        // Clockwise from the top left.
        const int quarter = bottom ? (right ? 2 : 3) : (right ? 1 : 0);
        return QColor::fromRgb(QuadrantColours[quarter]);
    });
}

struct Played {
    int frames = 0;
    qint64 elapsedMs = 0; // from the first Update to the one that reported the end
    QImage first;
    QImage last;
};

// Writes a clip whose frames carry their number (make-clip's "numbered" picture) with
// make-clip's own options (container, tone, length); records a failure and returns an empty
// string when it cannot.
QString NumberedClip(const QString& path, const QStringList& options)
{
    QProcess maker;
    maker.start(qEnvironmentVariable("REELMOND_MAKE_CLIP"),
                QStringList { "--picture", "numbered", "--size", "320x240" } + options
                    + QStringList { "--", path });
    if (!maker.waitForFinished(60000) || maker.exitStatus() != QProcess::NormalExit
        || maker.exitCode() != 0) {
        QTest::qFail(qPrintable(QStringLiteral("make-clip failed for %1: %2")
                                    .arg(path, QString::fromLocal8Bit(maker.readAllStandardError()))),
                     __FILE__, __LINE__);
        return { };
    }
    return path;
}

// The number a frame of a numbered clip carries: eight upright stripes, bit 0 leftmost,
// light for a set bit.
int FrameNumber(const QImage& frame)
{
    int number = 0;
    for (int bit = 0; bit < 8; ++bit) {
        const QPoint centre((2 * bit + 1) * frame.width() / 16, frame.height() / 2);
        if (qGray(frame.pixel(centre)) > 128)
            number |= 1 << bit;
    }
    return number;
}

// The numbers of the frames a stream delivers until its end, in order; seen is told each one.
QList<int> PlayNumbers(MediaStream& stream, const std::function<void(int)>& seen = { })
{
    QList<int> numbers;
    if (!stream.CurrentFrame().isNull()) { // shown while the clip opened
        numbers.append(FrameNumber(stream.CurrentFrame()));
        if (seen)
            seen(numbers.last());
    }
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        FrameStatus status;
        while ((status = stream.Update()) == FrameStatus::Late)
            testsupport::WaitForMedia();
        if (status != FrameStatus::NewFrame || timer.elapsed() > 60000)
            break;
        numbers.append(FrameNumber(stream.CurrentFrame()));
        if (seen)
            seen(numbers.last());
    }
    return numbers;
}

// Has the PipeWire sound server drop this process's playback streams, as it does when their
// device goes or a mixer ends them: the ids of the streams it dropped.
QStringList DropOwnSoundStreams()
{
    QProcess dump;
    dump.start(QStringLiteral("pw-dump"), { });
    if (!dump.waitForFinished(10000) || dump.exitCode() != 0)
        return { };
    QStringList dropped;
    const QJsonArray objects = QJsonDocument::fromJson(dump.readAllStandardOutput()).array();
    for (const QJsonValue& object : objects) {
        const QJsonObject props = object[QStringLiteral("info")][QStringLiteral("props")].toObject();
        if (props[QStringLiteral("media.class")].toString() != QStringLiteral("Stream/Output/Audio")
            || props[QStringLiteral("application.process.id")].toVariant().toLongLong()
                != QCoreApplication::applicationPid())
            continue;
        const QString id = QString::number(object[QStringLiteral("id")].toInt());
        if (QProcess::execute(QStringLiteral("pw-cli"), { QStringLiteral("destroy"), id }) == 0)
            dropped.append(id);
    }
    return dropped;
}

// What is wrong with numbers for a clip of count frames: in order, the last one last, and its
// last two both shown; empty when nothing is. A frame more than a little late is dropped (a
// loaded machine stalls the loop now and then), but never more than LatePictures.h allows.
QString NumberingFault(const QList<int>& numbers, int count)
{
    QList<int> missing;
    for (int number = 0; number < count; ++number) {
        if (!numbers.contains(number))
            missing.append(number);
    }
    QStringList shown;
    for (int number : numbers)
        shown.append(QString::number(number));
    const bool inOrder = std::adjacent_find(numbers.begin(), numbers.end(), std::greater_equal<int>())
        == numbers.end();
    if (numbers.isEmpty() || numbers.last() != count - 1 || !numbers.contains(count - 2)
        || !inOrder || missing.size() > testsupport::LatePicturesAllowed(count))
        return QStringLiteral("%1 missing of %2; shown: %3")
            .arg(missing.size())
            .arg(count)
            .arg(shown.join(u' '));
    return { };
}

// Lowers the decoders of a kind to rank none for the object's life, as on a machine that
// lacks them; new pipelines then do not plug them.
class HiddenDecoders {
public:
    explicit HiddenDecoders(std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            gst::ObjectPtr<GstPluginFeature> feature(
                gst_registry_lookup_feature(gst_registry_get(), name));
            if (!feature)
                continue;
            const guint rank = gst_plugin_feature_get_rank(feature.get());
            gst_plugin_feature_set_rank(feature.get(), GST_RANK_NONE);
            m_ranks.emplace_back(std::move(feature), rank);
        }
    }
    ~HiddenDecoders()
    {
        for (auto& [feature, rank] : m_ranks)
            gst_plugin_feature_set_rank(feature.get(), rank);
    }
    HiddenDecoders(const HiddenDecoders&) = delete;
    HiddenDecoders& operator=(const HiddenDecoders&) = delete;

private:
    std::vector<std::pair<gst::ObjectPtr<GstPluginFeature>, guint>> m_ranks;
};

// The test bed's sound server stopped (SIGSTOP) for the object's life, as a server that hangs:
// it takes connections but never answers.
class HeldSoundServer {
public:
    HeldSoundServer()
    {
        for (const QByteArray& pid : qgetenv("REELMOND_SOUND_PIDS").split(' ')) {
            if (const int id = pid.toInt(); id > 0 && ::kill(id, SIGSTOP) == 0)
                m_pids.append(id);
        }
    }
    ~HeldSoundServer()
    {
        for (const int id : m_pids)
            ::kill(id, SIGCONT);
    }
    HeldSoundServer(const HeldSoundServer&) = delete;
    HeldSoundServer& operator=(const HeldSoundServer&) = delete;
    bool Holds() const { return !m_pids.isEmpty(); }

private:
    QList<int> m_pids;
};

// Opens path and waits for it as PlayFile does; throws as the stream does.
void Open(MediaStream& stream, const std::string& path)
{
    stream.OpenFile(path);
    while (stream.WaitForOpen() == platform::OpenStatus::Opening)
        testsupport::WaitForMedia();
}

// Waits for the next frame as long as it is late: true for a new frame, false at the end.
bool NextFrame(MediaStream& stream)
{
    FrameStatus status;
    while ((status = stream.Update()) == FrameStatus::Late)
        testsupport::WaitForMedia();
    return status == FrameStatus::NewFrame;
}

// The frame loop without a window: Update until it reports the end (or a safety limit).
Played PlayFrames(MediaStream& stream, int maxFrames = std::numeric_limits<int>::max())
{
    Played played;
    QElapsedTimer timer;
    timer.start();
    if (!stream.CurrentFrame().isNull()) { // shown while the clip opened
        played.frames = 1;
        played.first = stream.CurrentFrame().copy();
    }
    while (played.frames < maxFrames && timer.elapsed() < 60000 && NextFrame(stream)) {
        if (++played.frames == 1)
            played.first = stream.CurrentFrame().copy(); // the next frames overwrite its pixels
    }
    played.last = stream.CurrentFrame();
    played.elapsedMs = timer.elapsed();
    return played;
}

} // namespace

Q_DECLARE_METATYPE(testsupport::Container)
Q_DECLARE_METATYPE(BadFile)
Q_DECLARE_METATYPE(Sound)

class TestMediaStream : public QObject {
    Q_OBJECT

public:
    TestMediaStream() = default;

private:
    std::unique_ptr<MediaStream> NewStream(Sound sound);
    // A stream set up the way PlayFile sets it up, opened and prepared, or null after a
    // recorded failure.
    std::unique_ptr<MediaStream> OpenClip(const QString& path, Sound sound);
    QString Clip(const QString& name, const ClipOptions& options);
    ToneRecorder* Recorder();

    int m_argc = 0;
    char** m_argv = nullptr;
    platform::MediaRuntime m_runtime { m_argc, m_argv };
    std::unique_ptr<platform::VideoDevice> m_device;
    std::unique_ptr<platform::MediaStreamFactory> m_factory;
    QTemporaryDir m_dir;
    std::unique_ptr<ToneRecorder> m_recorder;
    QString m_recorderProblem;

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void otherDecodersBeforeLibav_data();
    void otherDecodersBeforeLibav(); // first: it needs a process that has not loaded gst-libav
    void framesFillTheVideoArea_data();
    void framesFillTheVideoArea();
    void quartersLandInPlace_data();
    void quartersLandInPlace();
    void streamWakesTheWaitingLoop_data();
    void streamWakesTheWaitingLoop();
    void lastFrameOutlivesTheStream();
    void framesAreWrittenInPlace_data();
    void framesAreWrittenInPlace();
    void refusesFilesItCannotPlay_data();
    void refusesFilesItCannotPlay();
    void opensAnyFileName_data();
    void opensAnyFileName();
    void truncatedClipEnds_data();
    void truncatedClipEnds();
    void playsSilentlyWithoutAudioOutput();
    void soundReachesTheOutput_data();
    void soundReachesTheOutput();
    void everyFrameToTheLast_data();
    void everyFrameToTheLast();
    void pictureGoesOnAtOnceAfterABox_data();
    void pictureGoesOnAtOnceAfterABox();
    void soundThatCannotBeDecodedIsDropped_data();
    void soundThatCannotBeDecodedIsDropped();
    void droppedSoundLeavesNothingAlive();
    void cancelledOpensLeaveNothingAlive_data();
    void cancelledOpensLeaveNothingAlive();
    void openGoingDownWhileItsPadsAreExposedLeavesNothingAlive_data();
    void openGoingDownWhileItsPadsAreExposedLeavesNothingAlive();
    void soundLostWhilePlayingCostsOnlyTheSound();
    void clipStartsWhileTheSoundServerHangs();
    void hungSoundServerHoldsNoCall();
    void releasedElementIsGoneOnceWaitedFor();
};

void TestMediaStream::initTestCase()
{
    if (const QString missing = ClipMakerMissing(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    QVERIFY(m_dir.isValid());
    m_device = platform::VideoDevice::Create();
    m_factory = platform::CreateGstMediaStreamFactory();
}

void TestMediaStream::cleanupTestCase()
{
    m_factory.reset();
    m_device.reset();
}

std::unique_ptr<MediaStream> TestMediaStream::NewStream(Sound sound)
{
    auto stream = m_factory->Create();
    stream->AddVideoStream(m_device.get(), VideoArea);
    if (sound == Sound::On)
        stream->AddAudioStream();
    return stream;
}

std::unique_ptr<MediaStream> TestMediaStream::OpenClip(const QString& path, Sound sound)
{
    auto stream = NewStream(sound);
    try {
        Open(*stream, QFile::encodeName(path).toStdString());
        stream->PrepareVideo();
    } catch (const EOleSysError& error) {
        QTest::qFail(qPrintable(QStringLiteral("%1 does not open: %2 (%3)")
                                    .arg(path, QString::fromStdString(error.Message()))
                                    .arg(quint32(error.ErrorCode()), 8, 16)),
                     __FILE__, __LINE__);
        return nullptr;
    }
    return stream;
}

QString TestMediaStream::Clip(const QString& name, const ClipOptions& options)
{
    return MakeClip(m_dir.filePath(name), options);
}

ToneRecorder* TestMediaStream::Recorder()
{
    if (!m_recorder && m_recorderProblem.isEmpty()) {
        m_recorder = std::make_unique<ToneRecorder>();
        m_recorderProblem = m_recorder->Start();
        if (!m_recorderProblem.isEmpty())
            m_recorder.reset();
    }
    return m_recorder.get();
}

// An MPEG-2 clip with MP2 or AC-3 sound, at a size decoded in full, plays without gst-libav:
// loading it maps a long chain of libraries the clip does not need.
void TestMediaStream::otherDecodersBeforeLibav_data()
{
    QTest::addColumn<Container>("container");
    QTest::newRow("MPEG-2 and MP2, program stream") << Container::Program;
    QTest::newRow("MPEG-2 and MP2, transport stream") << Container::Transport;
    QTest::newRow("MPEG-2 and AC-3") << Container::ProgramAc3;
}

void TestMediaStream::otherDecodersBeforeLibav()
{
    QFETCH(Container, container);
    gst::ObjectPtr<GstPlugin> libav(gst_registry_find_plugin(gst_registry_get(), "libav"));
    if (!libav)
        QSKIP("gst-libav is not installed");
    if (gst_plugin_is_loaded(libav.get()))
        QSKIP("gst-libav was loaded before this case (run it in a process of its own)");

    const QColor colour(0x50, 0x90, 0x30);
    const QString clip = Clip(QStringLiteral("light.bin"),
                              { QSize(720, 576), 0.5, colour.name(), 660, "25", container });
    QVERIFY(!clip.isEmpty());
    auto stream = OpenClip(clip, Recorder() ? Sound::On : Sound::Off);
    QVERIFY(stream);
    stream->Run();
    const Played played = PlayFrames(*stream);
    stream->Stop();

    QVERIFY2(played.frames >= 6, qPrintable(QString::number(played.frames)));
    const QString mismatch = ColourMismatch(played.last, colour);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QVERIFY2(!gst_plugin_is_loaded(libav.get()), "gst-libav was loaded");
}

// Whatever the source's size, container or frame rate, every frame covers the whole video
// area in the clip's colour, and the frames come in real time until the clip's end.
void TestMediaStream::framesFillTheVideoArea_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<Container>("container");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QColor>("colour");

    QTest::newRow("program stream, smaller") << QSize(320, 240) << Container::Program << "25"
                                             << QColor(0xd0, 0x20, 0x20);
    QTest::newRow("program stream, HD") << QSize(1920, 1080) << Container::Program << "25"
                                        << QColor(0x20, 0x40, 0xd0);
    QTest::newRow("transport stream, PAL") << QSize(720, 576) << Container::Transport << "25"
                                           << QColor(0x20, 0xb0, 0x40);
    QTest::newRow("elementary stream, CIF") << QSize(352, 288) << Container::Elementary << "25"
                                            << QColor(0xc0, 0xc0, 0x20);
    QTest::newRow("AC-3 program stream") << QSize(640, 480) << Container::ProgramAc3 << "25"
                                         << QColor(0xc0, 0x20, 0xc0);
    QTest::newRow("29.97 fps, the area's own size") << QSize(704, 480) << Container::Program
                                                    << "29.97" << QColor(0x20, 0xc0, 0xc0);
}

void TestMediaStream::framesFillTheVideoArea()
{
    QFETCH(QSize, size);
    QFETCH(Container, container);
    QFETCH(QString, rate);
    QFETCH(QColor, colour);

    const double seconds = 1.0;
    const QString clip = Clip(QStringLiteral("colour.bin"),
                              { size, seconds, colour.name(), 440, rate, container });
    QVERIFY(!clip.isEmpty());
    auto stream = OpenClip(clip, Sound::Off);
    QVERIFY(stream);
    stream->Run();
    const Played played = PlayFrames(*stream);
    stream->Stop();

    const int expected = qRound(seconds * rate.toDouble());
    QVERIFY2(played.frames >= expected / 2 && played.frames <= expected + 1,
             qPrintable(QStringLiteral("%1 frames of %2").arg(played.frames).arg(expected)));
    // Due by the clock, not as fast as the decoder goes.
    QVERIFY2(played.elapsedMs >= seconds * 1000 * 0.8,
             qPrintable(QStringLiteral("played in %1 ms").arg(played.elapsedMs)));
    const QString first = ColourMismatch(played.first, colour);
    QVERIFY2(first.isEmpty(), qPrintable(first));
    const QString last = ColourMismatch(played.last, colour);
    QVERIFY2(last.isEmpty(), qPrintable(last));
}

// Each quarter of the picture lands on its quarter of the area, whether the source is about
// the area's size or several times it.
void TestMediaStream::quartersLandInPlace_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("PAL") << QSize(720, 576);
    QTest::newRow("HD") << QSize(1920, 1080);
    QTest::newRow("four times the area") << QSize(2816, 1920);
}

void TestMediaStream::quartersLandInPlace()
{
    QFETCH(QSize, size);
    ClipOptions options;
    options.size = size;
    options.seconds = 0.5;
    options.picture = Picture::Quadrants;
    const QString clip = Clip(QStringLiteral("quarters.bin"), options);
    QVERIFY(!clip.isEmpty());
    auto stream = OpenClip(clip, Sound::Off);
    QVERIFY(stream);
    stream->Run();
    const Played played = PlayFrames(*stream);
    stream->Stop();

    // How many frames come depends on the machine: a source this big is decoded at full size,
    // and frames that come late are dropped. The first and the last that came are checked.
    QVERIFY(played.frames >= 1);
    const QString first = QuarterMismatch(played.first);
    QVERIFY2(first.isEmpty(), qPrintable(first));
    const QString last = QuarterMismatch(played.last);
    QVERIFY2(last.isEmpty(), qPrintable(last));
}

// Between frames the caller waits in its event loop, and the stream wakes it: for each frame
// and for the clip's end. Each wait here would last 5 s if nothing woke it.
void TestMediaStream::streamWakesTheWaitingLoop_data()
{
    QTest::addColumn<Sound>("sound");
    QTest::newRow("with sound") << Sound::On;
    QTest::newRow("without sound") << Sound::Off;
}

void TestMediaStream::streamWakesTheWaitingLoop()
{
    QFETCH(Sound, sound);
    constexpr int Unwoken = 5000;
    const QString clip = Clip(QStringLiteral("wake.bin"), { QSize(320, 240), 1.0, QStringLiteral("#2040d0"), 440 });
    QVERIFY(!clip.isEmpty());
    auto stream = OpenClip(clip, sound);
    QVERIFY(stream);
    stream->Run();

    QElapsedTimer timer;
    timer.start();
    int frames = 0;
    for (FrameStatus status; timer.elapsed() < 2 * Unwoken
         && (status = stream->Update()) != FrameStatus::Ended;) {
        if (status == FrameStatus::NewFrame)
            ++frames;
        else
            testsupport::WaitForMedia(Unwoken);
    }
    // 25 frames in a second of clip; each one, and the end, came without a wait running out.
    QVERIFY2(frames >= 20, qPrintable(QString::number(frames)));
    QVERIFY2(timer.elapsed() < Unwoken, qPrintable(QStringLiteral("%1 frames and the end in %2 ms")
                                                       .arg(frames).arg(timer.elapsed())));
    stream->Stop();
}

// The frame handed out stays readable at the clip's end and after the stream is gone (ASan
// catches a buffer freed too early).
void TestMediaStream::lastFrameOutlivesTheStream()
{
    const QColor colour(0x60, 0x30, 0x90);
    const QString clip = Clip(QStringLiteral("outlive.bin"),
                              { QSize(320, 240), 0.4, colour.name(), 0, "25", Container::Program });
    QVERIFY(!clip.isEmpty());
    auto stream = OpenClip(clip, Sound::Off);
    QVERIFY(stream);
    stream->Run();
    const Played played = PlayFrames(*stream);
    QVERIFY(played.frames > 0);
    QCOMPARE(stream->Update(), FrameStatus::Ended); // stays at the end
    QImage kept = stream->CurrentFrame();
    QCOMPARE(kept.constBits(), played.last.constBits()); // the same frame, not a copy
    stream.reset();

    const QString mismatch = ColourMismatch(kept, colour);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    kept.setPixel(0, 0, qRgb(1, 2, 3)); // a write detaches from the stream's buffer
    QCOMPARE(kept.pixel(0, 0), qRgb(1, 2, 3));
}

void TestMediaStream::framesAreWrittenInPlace_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("smaller than the area") << QSize(320, 240);
    QTest::newRow("the area's size") << VideoArea;
}

// The window keeps the frame it shows (a shallow copy) to repaint it later. Each new frame is
// written over the same pixels, so the window's copy is the newest frame: no buffer or copy
// per frame, even while the window holds one.
void TestMediaStream::framesAreWrittenInPlace()
{
    QFETCH(QSize, size);
    ClipOptions options;
    options.size = size;
    options.seconds = 1.0;
    options.picture = Picture::Moving;
    const QString clip = Clip(QStringLiteral("moving-%1.bin").arg(size.width()), options);
    QVERIFY(!clip.isEmpty());
    auto stream = OpenClip(clip, Sound::Off);
    QVERIFY(stream);
    stream->Run();

    QImage shown;  // as the window holds it
    QImage before; // a deep copy of the frame before
    int frames = 0;
    int changed = 0; // frames that differ from the one before: the clip does move
    while (NextFrame(*stream)) {
        const QImage next = stream->CurrentFrame();
        if (!shown.isNull()) {
            QVERIFY2(next.constBits() == shown.constBits(),
                     qPrintable(QStringLiteral("frame %1 went elsewhere than the window's copy")
                                    .arg(frames + 1)));
            QVERIFY(next.cacheKey() != shown.cacheKey()); // the window can tell a new frame
            changed += next != before;
        }
        shown = next;
        before = next.copy();
        ++frames;
    }
    stream.reset();
    QVERIFY2(frames >= 10, qPrintable(QString::number(frames)));
    QVERIFY2(changed >= frames / 2, qPrintable(QStringLiteral("%1 of %2").arg(changed).arg(frames)));
    QCOMPARE(shown, before); // still readable, and unchanged, once the stream is gone
}


// Every file the decoders cannot play is refused by the open, quickly, with an error of the
// layer; the steps after it then fail with their own error.
void TestMediaStream::refusesFilesItCannotPlay_data()
{
    QTest::addColumn<BadFile>("kind");
    QTest::addColumn<QList<int>>("codes");

    const QList<int> notRegular { media_error::NotRegularFile };
    QTest::newRow("missing file") << BadFile::Missing << notRegular;
    QTest::newRow("folder named like a clip") << BadFile::Folder << notRegular;
    QTest::newRow("FIFO named like a clip") << BadFile::Fifo << notRegular;
    QTest::newRow("empty file") << BadFile::Empty << QList<int> { media_error::OpenFailed };
    QTest::newRow("garbage bytes") << BadFile::Garbage
                                   << QList<int> { media_error::OpenFailed, media_error::NoVideo };
    QTest::newRow("text file") << BadFile::Text
                               << QList<int> { media_error::OpenFailed, media_error::NoVideo };
    QTest::newRow("sound only") << BadFile::SoundOnly << QList<int> { media_error::NoVideo };
}

void TestMediaStream::refusesFilesItCannotPlay()
{
    QFETCH(BadFile, kind);
    QFETCH(QList<int>, codes);

    const QString path = m_dir.filePath(QStringLiteral("bad-%1.bin").arg(int(kind)));
    const QByteArray bytes = QFile::encodeName(path);
    switch (kind) {
    case BadFile::Missing:
        break;
    case BadFile::Empty:
    case BadFile::Garbage:
    case BadFile::Text: {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        if (kind == BadFile::Garbage) {
            std::mt19937 random(4711);
            QByteArray garbage(256 * 1024, '\0');
            for (char& byte : garbage)
                byte = char(random());
            file.write(garbage);
        } else if (kind == BadFile::Text) {
            for (int line = 0; line < 2000; ++line)
                file.write("This is not a clip, only text that is named like one.\n");
        }
        break;
    }
    case BadFile::Folder:
        QVERIFY(QDir().mkpath(path));
        break;
    case BadFile::Fifo:
        QCOMPARE(::mkfifo(bytes.constData(), 0600), 0);
        break;
    case BadFile::SoundOnly:
        QVERIFY(!MakeClip(path, { QSize(320, 240), 1.0, "blue", 440, "25", Container::SoundOnly })
                     .isEmpty());
        break;
    }

    auto stream = NewStream(Sound::Off);
    QElapsedTimer timer;
    timer.start();
    std::optional<int> code;
    try {
        Open(*stream, bytes.toStdString());
    } catch (const EOleSysError& error) {
        code = error.ErrorCode();
        QVERIFY2(!error.Message().empty(), "a refusal carries a text");
    }
    QVERIFY2(code, "the open accepted it");
    QVERIFY2(codes.contains(*code), qPrintable(QString::number(quint32(*code), 16)));
    QVERIFY(*code < 0);
    QVERIFY2(timer.elapsed() < 3000, qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));

    try {
        stream->PrepareVideo();
        QFAIL("PrepareVideo after a failed open succeeded");
    } catch (const EOleSysError& error) {
        QCOMPARE(error.ErrorCode(), media_error::NotOpened);
    }
    QVERIFY_THROWS_EXCEPTION(EOleSysError, stream->Run());
    QCOMPARE(stream->Update(), FrameStatus::Ended);
    QVERIFY(stream->CurrentFrame().isNull());
}

// A name is the file system's bytes: nothing in it is read as a URI or pipeline syntax.
void TestMediaStream::opensAnyFileName_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("blanks and hash") << QByteArray("my clip #1.bin");
    QTest::newRow("percent and question mark") << QByteArray("100%20 ?.bin");
    QTest::newRow("URI-like") << QByteArray("file:%2e%2e.bin");
    QTest::newRow("leading dash, quotes") << QByteArray("-x 'a' \"b\" $(c).bin");
    QTest::newRow("not UTF-8") << QByteArray("caf\xe9 \xff\xfe.bin");
    QTest::newRow("pipeline syntax") << QByteArray("a ! fakesink.bin");
}

void TestMediaStream::opensAnyFileName()
{
    QFETCH(QByteArray, name);
    const QColor colour(0x30, 0xa0, 0x60);
    static QString source;
    if (source.isEmpty())
        source = Clip(QStringLiteral("name-source.bin"),
                      { QSize(320, 240), 0.5, colour.name(), 0, "25", Container::Program });
    QVERIFY(!source.isEmpty());

    const std::string path = QFile::encodeName(m_dir.path()).toStdString() + '/' + name.toStdString();
    std::filesystem::copy_file(QFile::encodeName(source).toStdString(), path,
                               std::filesystem::copy_options::overwrite_existing);
    auto stream = NewStream(Sound::Off);
    Open(*stream, path);
    stream->PrepareVideo();
    stream->Run();
    const bool updated = NextFrame(*stream);
    const QImage frame = stream->CurrentFrame();
    stream.reset();
    // QDir cannot name every byte sequence, so the temporary folder's clean-up would miss it.
    std::filesystem::remove(path);
    QVERIFY(updated);
    const QString mismatch = ColourMismatch(frame, colour);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

// A clip cut short plays what it holds and ends; it never hangs the loop.
void TestMediaStream::truncatedClipEnds_data()
{
    QTest::addColumn<Container>("container");
    QTest::addColumn<double>("kept"); // share of the bytes left
    QTest::newRow("program stream, 60 %") << Container::Program << 0.6;
    QTest::newRow("transport stream, 60 %") << Container::Transport << 0.6;
    QTest::newRow("program stream, an odd cut") << Container::Program << 0.333;
}

void TestMediaStream::truncatedClipEnds()
{
    QFETCH(Container, container);
    QFETCH(double, kept);
    const double seconds = 2.0;
    const QColor colour(0x90, 0x90, 0x20);
    const QString clip = Clip(QStringLiteral("cut.bin"),
                              { QSize(352, 288), seconds, colour.name(), 0, "25", container });
    QVERIFY(!clip.isEmpty());
    QFile file(clip);
    QVERIFY(file.resize(qint64(double(file.size()) * kept) | 1));

    auto stream = OpenClip(clip, Sound::Off);
    QVERIFY(stream);
    stream->Run();
    const Played played = PlayFrames(*stream);
    const int whole = qRound(seconds * 25);
    QVERIFY2(played.frames > 0 && played.frames < whole,
             qPrintable(QStringLiteral("%1 frames of %2").arg(played.frames).arg(whole)));
    QVERIFY2(played.elapsedMs < seconds * 1000 + 2000,
             qPrintable(QStringLiteral("ended after %1 ms").arg(played.elapsedMs)));
    const QString mismatch = ColourMismatch(played.last, colour);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

// No sound server: adding the sound fails, and a caller that goes on gets the picture in
// real time and nothing on the output.
void TestMediaStream::playsSilentlyWithoutAudioOutput()
{
    const double seconds = 1.0;
    const QColor colour(0xa0, 0x40, 0x20);
    const QString clip = Clip(QStringLiteral("silent.bin"),
                              { QSize(320, 240), seconds, colour.name(), 440, "25", Container::Program });
    QVERIFY(!clip.isEmpty());
    ToneRecorder* recorder = Recorder(); // started before the sound server goes away

    std::unique_ptr<MediaStream> stream;
    {
        testsupport::EnvironmentOverride noServer("PULSE_SERVER",
                                                  "unix:/nonexistent/reelmond-no-sound");
        stream = m_factory->Create();
        stream->AddVideoStream(m_device.get(), VideoArea);
        try {
            stream->AddAudioStream();
            QFAIL("AddAudioStream succeeded without a sound server");
        } catch (const EOleSysError& error) {
            QCOMPARE(error.ErrorCode(), media_error::NoAudioOutput);
        }
        Open(*stream, QFile::encodeName(clip).toStdString());
        stream->PrepareVideo();
    }
    const int64_t from = recorder ? recorder->Position() : 0;
    stream->Run();
    const Played played = PlayFrames(*stream);
    QVERIFY2(played.frames >= 20, qPrintable(QString::number(played.frames)));
    QVERIFY2(played.elapsedMs >= seconds * 1000 * 0.8, qPrintable(QString::number(played.elapsedMs)));
    const QString mismatch = ColourMismatch(played.last, colour);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    if (recorder)
        QVERIFY(IsSilent(recorder->Read(from)));
}

// With the test bed's sound server, the clip's tone is what the output plays, for MP2 and
// AC-3, in program and transport streams; a clip without sound still plays.
void TestMediaStream::soundReachesTheOutput_data()
{
    QTest::addColumn<Container>("container");
    QTest::addColumn<int>("tone");
    QTest::newRow("MP2 in a program stream") << Container::Program << 660;
    QTest::newRow("AC-3 in a program stream") << Container::ProgramAc3 << 1000;
    QTest::newRow("MP2 in a transport stream") << Container::Transport << 440;
    QTest::newRow("no sound stream") << Container::Program << 0;
}

void TestMediaStream::soundReachesTheOutput()
{
    QFETCH(Container, container);
    QFETCH(int, tone);
    ToneRecorder* recorder = Recorder();
    if (!recorder)
        QSKIP(qPrintable(m_recorderProblem));

    const double seconds = 1.5;
    const QColor colour(0x40, 0x80, 0xc0);
    const QString clip = Clip(QStringLiteral("tone.bin"),
                              { QSize(320, 240), seconds, colour.name(), tone, "25", container });
    QVERIFY(!clip.isEmpty());
    auto stream = OpenClip(clip, Sound::On);
    QVERIFY(stream);
    const int64_t from = recorder->Position();
    stream->Run();
    const Played played = PlayFrames(*stream);
    QThread::msleep(300); // the sound still in the server's buffers
    const Samples heard = recorder->Read(from);
    stream->Stop();

    QVERIFY2(played.frames >= 30, qPrintable(QString::number(played.frames)));
    const QString mismatch = ColourMismatch(played.last, colour);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    for (const int other : { 440, 660, 1000 }) {
        if (other != tone)
            QVERIFY2(!HasTone(heard, other), qPrintable(QStringLiteral("%1 Hz heard").arg(other)));
    }
    if (tone)
        QVERIFY2(HasTone(heard, tone), qPrintable(QStringLiteral("level %1").arg(Level(heard))));
    else
        QVERIFY(IsSilent(heard));
}

// The frames of the clip are delivered in order up to its last one, which stays current after
// the end; with sound (the clock then is the sound output's) and without.
void TestMediaStream::everyFrameToTheLast_data()
{
    QTest::addColumn<Sound>("sound");
    QTest::addColumn<QString>("tone");
    QTest::newRow("no sound stream") << Sound::Off << "0";
    QTest::newRow("with sound") << Sound::On << "440";
}

void TestMediaStream::everyFrameToTheLast()
{
    QFETCH(Sound, sound);
    QFETCH(QString, tone);
    constexpr int Frames = 75;
    const QString clip = NumberedClip(m_dir.filePath(QStringLiteral("numbered.bin")),
                                      { "--length", "3", "--rate", "25", "--tone", tone });
    QVERIFY(!clip.isEmpty());
    auto stream = OpenClip(clip, sound);
    QVERIFY(stream);
    stream->Run();
    const QList<int> numbers = PlayNumbers(*stream);
    QCOMPARE(FrameNumber(stream->CurrentFrame()), Frames - 1);
    QVERIFY(!numbers.isEmpty());
    QCOMPARE(numbers.first(), 0);
    stream->Stop();
    const QString fault = NumberingFault(numbers, Frames);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// A modal box during a clip holds the frame loop (no frame is taken while its loop runs) while
// the clip's sound plays on. Once it has gone, the next frame is the one due at that moment by
// the clock the sound keeps, and the frames go on from there, one after the other.
void TestMediaStream::pictureGoesOnAtOnceAfterABox_data()
{
    QTest::addColumn<int>("boxMs");
    QTest::newRow("3 s box") << 3000;
    QTest::newRow("8 s box") << 8000;
}

void TestMediaStream::pictureGoesOnAtOnceAfterABox()
{
    QFETCH(int, boxMs);
    ToneRecorder* recorder = Recorder();
    if (!recorder)
        QSKIP(qPrintable(m_recorderProblem));
    constexpr int Rate = 25;
    constexpr int FrameMs = 1000 / Rate;
    // Numbers count on modulo 256: the frames due after an 8 s box stay below that.
    const QString clip = NumberedClip(m_dir.filePath(QStringLiteral("box.bin")),
                                      { "--length", "11", "--rate", QString::number(Rate), "--tone", "440" });
    QVERIFY(!clip.isEmpty());
    auto stream = OpenClip(clip, Sound::On);
    QVERIFY(stream);
    stream->Run();
    // A second of the clip, as the frame loop plays it.
    int last = -1;
    qint64 lastAt = 0;
    QElapsedTimer clock;
    clock.start();
    while (last < Rate && clock.elapsed() < 10000 && NextFrame(*stream)) {
        last = FrameNumber(stream->CurrentFrame());
        lastAt = clock.elapsed();
    }
    QVERIFY2(last >= Rate, qPrintable(QString::number(last)));

    const int64_t boxFrom = recorder->Position();
    QTest::qWait(boxMs); // the box's loop: events handled, no frame taken
    const qint64 enter = clock.elapsed();
    const int64_t boxTo = recorder->Position();
    const Samples boxEnd = recorder->Read(boxTo - ToneRecorder::SampleRate, boxTo);
    QVERIFY(NextFrame(*stream));
    const int shown = FrameNumber(stream->CurrentFrame());
    // The frames after it come when they are due by the clip's clock (the sound's): each one
    // tells which frame was due at the moment the box went.
    QList<int> after;
    QList<int> dueAtEnter;
    while (after.size() < 12 && NextFrame(*stream)) {
        after.append(FrameNumber(stream->CurrentFrame()));
        dueAtEnter.append(after.last() - int((clock.elapsed() - enter + FrameMs / 2) / FrameMs));
    }
    stream->Stop();
    QVERIFY(!after.isEmpty());
    std::sort(dueAtEnter.begin(), dueAtEnter.end());
    const int due = dueAtEnter[dueAtEnter.size() / 2];

    QStringList afterText;
    for (int number : after)
        afterText.append(QString::number(number));
    QVERIFY2(std::abs(shown - due) <= 2,
             qPrintable(QStringLiteral("frame %1 shown after the box, %2 due; then %3")
                            .arg(shown).arg(due).arg(afterText.join(u' '))));
    // On from there, in order, with no jump ahead.
    QVERIFY2(std::is_sorted(after.begin(), after.end()) && after.first() > shown
                 && after.last() - shown <= 2 * after.size(),
             qPrintable(QStringLiteral("frames after the box: %1, then %2").arg(shown).arg(afterText.join(u' '))));
    // The clip's clock (and its sound) went on while the box was up. A loaded machine may hold
    // the sound output back a little.
    QVERIFY2(HasTone(recorder->Read(boxFrom, boxTo), 440) && HasTone(boxEnd, 440),
             "the sound stopped while the box was up");
    const int dueByTheWatch = last + int((enter - lastAt) / FrameMs);
    QVERIFY2(std::abs(due - dueByTheWatch) <= Rate / 2,
             qPrintable(QStringLiteral("the clip's clock says frame %1 was due, the watch %2").arg(due).arg(dueByTheWatch)));
}

// A sound stream that cannot be decoded costs the sound, never the picture: the clip opens
// and plays every frame to its last.
void TestMediaStream::soundThatCannotBeDecodedIsDropped_data()
{
    QTest::addColumn<QString>("container");
    QTest::addColumn<bool>("hideAac");
    // The MPEG audio parser or decoder finds no frames in it and posts an error.
    QTest::newRow("AAC marked as MPEG audio") << "ts-aac-as-mpa" << false;
    QTest::newRow("AAC without a decoder") << "ts-aac" << true;
}

void TestMediaStream::soundThatCannotBeDecodedIsDropped()
{
    QFETCH(QString, container);
    QFETCH(bool, hideAac);
    constexpr int Frames = 50;
    const QString clip = NumberedClip(m_dir.filePath(QStringLiteral("badsound.bin")),
                                      { "--length", "2", "--container", container });
    QVERIFY(!clip.isEmpty());
    std::optional<HiddenDecoders> hidden;
    if (hideAac)
        hidden.emplace(std::initializer_list<const char*> { "avdec_aac", "avdec_aac_fixed",
                                                            "avdec_aac_latm", "faad", "fdkaacdec" });
    auto stream = OpenClip(clip, Sound::On);
    QVERIFY(stream);
    stream->Run();
    const QList<int> numbers = PlayNumbers(*stream);
    stream->Stop();
    const QString fault = NumberingFault(numbers, Frames);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// The sound server drops the clip's sound stream while it plays: the picture goes on from the
// frame after the one shown, every frame in order to the last, without sound.
void TestMediaStream::soundLostWhilePlayingCostsOnlyTheSound()
{
    if (qEnvironmentVariable("REELMOND_TESTBED_SOUND", QStringLiteral("pipewire")) != QStringLiteral("pipewire"))
        QSKIP("needs the test bed's PipeWire, which can drop one stream");
    constexpr int Frames = 75;
    const QString clip = NumberedClip(m_dir.filePath(QStringLiteral("lostsound.bin")),
                                      { "--length", "3", "--tone", "440" });
    QVERIFY(!clip.isEmpty());
    auto stream = OpenClip(clip, Sound::On);
    QVERIFY(stream);
    stream->Run();
    QStringList dropped;
    QElapsedTimer sinceFrame;
    qint64 longestGap = 0; // ms between two frames
    const QList<int> numbers = PlayNumbers(*stream, [&](int number) {
        if (sinceFrame.isValid())
            longestGap = std::max(longestGap, sinceFrame.elapsed());
        if (number >= 20 && dropped.isEmpty())
            dropped = DropOwnSoundStreams();
        sinceFrame.start();
    });
    stream->Stop();
    QVERIFY2(!dropped.isEmpty(), "no sound stream of this process to drop");
    const QString fault = NumberingFault(numbers, Frames);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // The picture stands still only while the file opens again (~0.1 s; a second on a loaded
    // machine is still far from the clip's 2 s left).
    QVERIFY2(longestGap < 1500, qPrintable(QStringLiteral("%1 ms without a frame").arg(longestGap)));
    qInfo("longest gap %lld ms; %d frames", longestGap, int(numbers.size()));
}

// The leaks tracer of the process (the leak check runs every media test under it), or null.
gst::ObjectPtr<GstTracer> LeaksTracer()
{
    GList* tracers = gst_tracing_get_active_tracers();
    gst::ObjectPtr<GstTracer> found;
    for (GList* item = tracers; item && !found; item = item->next) {
        if (g_strcmp0(G_OBJECT_TYPE_NAME(item->data), "GstLeaksTracer") == 0)
            found = gst::AddRef(GST_TRACER(item->data));
    }
    g_list_free_full(tracers, gst_object_unref);
    return found;
}

// The leaks tracer's count of the objects made and not gone again, by type name, while it is
// alive. It names the objects without holding them (its list of live objects in GStreamer 1.22
// hands out references it never took).
class ObjectsMadeAndKept {
public:
    explicit ObjectsMadeAndKept(GstTracer* tracer) : m_tracer(tracer)
    {
        g_signal_emit_by_name(m_tracer, "activity-start-tracking");
    }
    ~ObjectsMadeAndKept() { g_signal_emit_by_name(m_tracer, "activity-stop-tracking"); }
    ObjectsMadeAndKept(const ObjectsMadeAndKept&) = delete;
    ObjectsMadeAndKept& operator=(const ObjectsMadeAndKept&) = delete;

    QMap<QString, int> Count() const
    {
        GstStructure* checkpoint = nullptr;
        g_signal_emit_by_name(m_tracer, "activity-get-checkpoint", &checkpoint);
        QMap<QString, int> kept;
        if (!checkpoint)
            return kept;
        const auto add = [&](const char* field, int step) {
            const GValue* list = gst_structure_get_value(checkpoint, field);
            for (guint index = 0; list && index < gst_value_list_get_size(list); ++index) {
                const GstStructure* object
                    = gst_value_get_structure(gst_value_list_get_value(list, index));
                kept[QString::fromLatin1(gst_structure_get_string(object, "type-name"))] += step;
            }
        };
        add("objects-created-list", 1);
        add("objects-removed-list", -1);
        gst_structure_free(checkpoint);
        return kept;
    }

private:
    GstTracer* m_tracer;
};

// Those of counted that are a pipeline's own objects, as "2 GstDecodePad, ...": caps and pad
// templates of the plugins loaded meanwhile live as long as GStreamer does.
QString PipelineObjects(const QMap<QString, int>& counted)
{
    QStringList alive;
    for (auto it = counted.begin(); it != counted.end(); ++it) {
        const GType type = g_type_from_name(it.key().toLatin1().constData());
        const bool pipelines = type && (g_type_is_a(type, GST_TYPE_PAD) || g_type_is_a(type, GST_TYPE_ELEMENT)
                                        || g_type_is_a(type, GST_TYPE_BUS) || g_type_is_a(type, GST_TYPE_CLOCK));
        if (pipelines && it.value() > 0)
            alive << QStringLiteral("%1 %2").arg(it.value()).arg(it.key());
    }
    return alive.join(QStringLiteral(", "));
}

// A clip whose sound fails while it opens, opened again and again: once every stream has gone
// down, nothing of its pipelines is left, in whatever order the failing sound branch and the
// first pipeline's going down met. (playbin's output stage kept the stream synchronizer's pads
// and the sound output alive when it went down before it had set them up, or after the sound
// output had failed on a stream that never had a format.)
void TestMediaStream::droppedSoundLeavesNothingAlive()
{
    const gst::ObjectPtr<GstTracer> tracer = LeaksTracer();
    if (!tracer)
        QSKIP("needs GStreamer's leaks tracer (GST_TRACERS=leaks, as the leak check runs it)");
    const QString clip = NumberedClip(m_dir.filePath(QStringLiteral("dropsound.bin")),
                                      { "--length", "2", "--container", "ts-aac-as-mpa" });
    QVERIFY(!clip.isEmpty());
    QVERIFY(gst::WaitForAllStateChanges(10 * GST_SECOND)); // the streams before this one are gone
    const ObjectsMadeAndKept kept(tracer.get());
    for (int round = 0; round < 8; ++round) {
        auto stream = OpenClip(clip, Sound::On);
        QVERIFY(stream);
        stream->Run();
        QVERIFY(NextFrame(*stream));
        stream->Stop();
    }
    QVERIFY(gst::WaitForAllStateChanges(10 * GST_SECOND));
    const QMap<QString, int> count = kept.Count();
    for (const char* type : { "GstPlayBin", "GstStreamSyncPad", "GstAutoAudioSink", "GstPulseSink" })
        QVERIFY2(count.value(QLatin1String(type)) == 0,
                 qPrintable(QStringLiteral("%1 %2 alive").arg(count.value(QLatin1String(type))).arg(type)));
}

// Counts, while it lives, the exposures decodebin gave up at its look after sorting its end
// pads, which keeps them (the leak check runs decodebin's warnings; its line in 1.22.0).
class ExposuresGivenUp {
public:
    ExposuresGivenUp() { gst_debug_add_log_function(Log, this, nullptr); }
    ~ExposuresGivenUp() { gst_debug_remove_log_function_by_data(this); }
    ExposuresGivenUp(const ExposuresGivenUp&) = delete;
    ExposuresGivenUp& operator=(const ExposuresGivenUp&) = delete;

    int Count() const { return m_count; }

private:
    static void Log(GstDebugCategory* category, GstDebugLevel level, const gchar* file, const gchar* function,
                    gint line, GObject*, GstDebugMessage* message, gpointer data)
    {
        if (level == GST_LEVEL_WARNING && line == 4779 && g_strcmp0(function, "gst_decode_bin_expose") == 0
            && g_str_has_suffix(file, "gstdecodebin2.c")
            && g_strcmp0(gst_debug_category_get_name(category), "decodebin") == 0
            && g_str_has_prefix(gst_debug_message_get(message), "Currently, shutting down, aborting exposing"))
            ++static_cast<ExposuresGivenUp*>(data)->m_count;
    }

    std::atomic<int> m_count = 0;
};

// counted without the end pads decodebin's exposure kept when it gave up (a GstDecodePad and its
// GstProxyPad each), when it did: GStreamer 1.22.0's leak, which the leak check tolerates too.
QMap<QString, int> WithoutExposuresLeak(QMap<QString, int> counted, const ExposuresGivenUp& givenUp)
{
    guint major = 0, minor = 0, micro = 0, nano = 0;
    gst_version(&major, &minor, &micro, &nano);
    const int pads = counted.value(QStringLiteral("GstDecodePad"));
    if (givenUp.Count() > 0 && major == 1 && minor == 22 && micro == 0 && pads > 0
        && counted.value(QStringLiteral("GstProxyPad")) == pads) {
        qInfo("%d end pads kept by decodebin's exposure, given up %d times", pads, givenUp.Count());
        counted.remove(QStringLiteral("GstDecodePad"));
        counted.remove(QStringLiteral("GstProxyPad"));
    }
    return counted;
}

// Opens cancelled at every moment of the open (the type found, the demuxer's pads, the decoders
// and outputs being plugged, the preroll): once the streams have gone down, nothing of their
// pipelines is left but the end pads decodebin itself keeps when it is taken down while it
// exposes them (once in some hundred runs under load: the next case holds that moment).
void TestMediaStream::cancelledOpensLeaveNothingAlive_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("program stream with sound") << QStringList { "--container", "ps" };
    QTest::newRow("transport stream with sound") << QStringList { "--container", "ts" };
    QTest::newRow("sound that fails while it opens") << QStringList { "--container", "ts-aac-as-mpa" };
}

void TestMediaStream::cancelledOpensLeaveNothingAlive()
{
    QFETCH(QStringList, options);
    const gst::ObjectPtr<GstTracer> tracer = LeaksTracer();
    if (!tracer)
        QSKIP("needs GStreamer's leaks tracer (GST_TRACERS=leaks, as the leak check runs it)");
    const QString clip = NumberedClip(m_dir.filePath(QStringLiteral("cancelled-%1.bin").arg(QTest::currentDataTag()).replace(' ', '-')),
                                      QStringList { "--length", "1" } + options);
    QVERIFY(!clip.isEmpty());
    const std::string path = QFile::encodeName(clip).toStdString();
    QVERIFY(gst::WaitForAllStateChanges(10 * GST_SECOND));
    const ExposuresGivenUp givenUp;
    const ObjectsMadeAndKept kept(tracer.get());
    // A whole open takes ~40-150 ms here: cancelled from at once to after it, 2 ms apart, the
    // stream released as a nested playback releases one it waits for.
    std::mt19937 random(4711);
    for (int round = 0; round < 60; ++round) {
        auto stream = NewStream(Sound::On);
        stream->OpenFile(path);
        QThread::usleep(round * 2000 + random() % 2000);
        stream.reset();
    }
    QVERIFY(gst::WaitForAllStateChanges(30 * GST_SECOND));
    const QString alive = PipelineObjects(WithoutExposuresLeak(kept.Count(), givenUp));
    QVERIFY2(alive.isEmpty(), qPrintable(alive));
}

// Holds decodebin's first exposure of its decoded pads, in the streaming thread that exposes
// them, until the bin has begun going down: the moment a cancelled open meets only by chance
// (once in some hundred runs under load). Both moments are known by the log lines written then:
// the exposure, once it has its end pads, sorts them by their caps before it looks a second
// time whether it is going down; and decodebin writes where it sets that it is (under the lock
// that second look takes).
class DecodebinExposureHeld {
public:
    DecodebinExposureHeld()
    {
        // Those lines go to this hook only, not to the test's output.
        gst_debug_remove_log_function(gst_debug_log_default);
        gst_debug_add_log_function(Log, this, nullptr);
        gst_debug_set_threshold_for_name("decodebin", GST_LEVEL_LOG);
        gst_debug_set_threshold_for_name("GST_CAPS", GST_LEVEL_DEBUG);
    }
    // Once no pipeline is left that could still log (a case that failed let its stream go
    // just before).
    ~DecodebinExposureHeld()
    {
        gst::WaitForAllStateChanges(30 * GST_SECOND);
        gst_debug_unset_threshold_for_name("GST_CAPS");
        gst_debug_unset_threshold_for_name("decodebin");
        gst_debug_remove_log_function_by_data(this);
        gst_debug_add_log_function(gst_debug_log_default, nullptr, nullptr);
    }
    DecodebinExposureHeld(const DecodebinExposureHeld&) = delete;
    DecodebinExposureHeld& operator=(const DecodebinExposureHeld&) = delete;

    bool WaitUntilExposing(std::chrono::seconds bound)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, bound, [&] { return m_exposing; });
    }
    bool WentDown()
    {
        std::lock_guard lock(m_mutex);
        return m_goingDown;
    }

private:
    static void Log(GstDebugCategory* category, GstDebugLevel level, const gchar* file, const gchar* function,
                    gint line, GObject* object, GstDebugMessage* message, gpointer data)
    {
        // decodebin's warnings are logged as they would be without the hook: the leak check
        // reads the exposure's.
        if (level <= GST_LEVEL_WARNING && g_strcmp0(gst_debug_category_get_name(category), "decodebin") == 0)
            gst_debug_log_default(category, level, file, function, line, object, message, nullptr);
        // Whether this thread's lines of decodebin since its last "Exposing" came from the
        // exposure itself.
        static thread_local bool inExposure = false;
        auto& self = *static_cast<DecodebinExposureHeld*>(data);
        const char* name = gst_debug_category_get_name(category);
        const char* text = gst_debug_message_get(message);
        if (g_strcmp0(name, "decodebin") == 0) {
            if (g_str_has_prefix(text, "Exposing currently active chains"))
                inExposure = true;
            else if (g_strcmp0(function, "gst_decode_bin_expose") != 0 && g_strcmp0(function, "gst_decode_chain_expose") != 0)
                inExposure = false;
            if (g_str_has_prefix(text, "setting shutdown flag")) {
                std::lock_guard lock(self.m_mutex);
                self.m_goingDown = true;
                self.m_changed.notify_all();
            }
            return;
        }
        if (!inExposure || g_strcmp0(name, "GST_CAPS") != 0 || !g_str_has_prefix(text, "get current pad caps")
            || !object || g_strcmp0(G_OBJECT_TYPE_NAME(object), "GstDecodePad") != 0)
            return;
        std::unique_lock lock(self.m_mutex);
        if (self.m_exposing)
            return;
        self.m_exposing = true;
        self.m_changed.notify_all();
        // Past the open's bound on going down (a settle of 3 s).
        self.m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return self.m_goingDown; });
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_exposing = false;
    bool m_goingDown = false;
};

// An open that goes down while decodebin exposes its decoded pads: nothing of its pipeline is
// left but what decodebin itself keeps. (cancelledOpensLeaveNothingAlive met this in CI once.)
// gst_decode_bin_expose, finding the bin going down after it sorted its end pads, returns
// without unreffing them (GStreamer 1.22.0; upstream's main still does): each end pad and its
// proxy pad stay alive, and only decodebin had references to them. That leak, and nothing else,
// is left to the leak check, which tolerates just it; once GStreamer mends it this case passes
// where a failure is expected, and the tolerance goes. PCM sound is decoded already at the
// demuxer's pad: playbin's answer to that pad ends decodebin's question about it.
void TestMediaStream::openGoingDownWhileItsPadsAreExposedLeavesNothingAlive_data()
{
    QTest::addColumn<bool>("pcmSound");
    QTest::newRow("transport stream, MP2 sound") << false;
    QTest::newRow("Matroska, PCM sound") << true;
}

void TestMediaStream::openGoingDownWhileItsPadsAreExposedLeavesNothingAlive()
{
    QFETCH(bool, pcmSound);
    const gst::ObjectPtr<GstTracer> tracer = LeaksTracer();
    if (!tracer)
        QSKIP("needs GStreamer's leaks tracer (GST_TRACERS=leaks, as the leak check runs it)");
    QString clip = NumberedClip(m_dir.filePath(QStringLiteral("exposing.bin")),
                                { "--length", "1", "--container", "ts" });
    QVERIFY(!clip.isEmpty());
    if (pcmSound) {
        const QString remuxed = m_dir.filePath(QStringLiteral("exposing-pcm.mkv"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), { "-v", "error", "-y", "-i", clip, "-map", "0", "-c:v", "copy",
                                                 "-c:a", "pcm_s16le", remuxed });
        QVERIFY2(ffmpeg.waitForFinished(30000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0,
                 qPrintable(QString::fromLocal8Bit(ffmpeg.readAllStandardError())));
        clip = remuxed;
    }
    QVERIFY(gst::WaitForAllStateChanges(10 * GST_SECOND));
    QString alive;
    {
        DecodebinExposureHeld held;
        const ExposuresGivenUp givenUp;
        const ObjectsMadeAndKept kept(tracer.get());
        auto stream = NewStream(Sound::On);
        stream->OpenFile(QFile::encodeName(clip).toStdString());
        QVERIFY2(held.WaitUntilExposing(std::chrono::seconds(10)), "decodebin never exposed its pads");
        stream.reset();
        QVERIFY(gst::WaitForAllStateChanges(30 * GST_SECOND));
        QVERIFY2(held.WentDown(), "the exposure was let go before decodebin went down");
        alive = PipelineObjects(kept.Count());
        QVERIFY2(PipelineObjects(WithoutExposuresLeak(kept.Count(), givenUp)).isEmpty(),
                 "more alive than the end pads of the exposure given up");
    }
    guint major = 0, minor = 0, micro = 0, nano = 0;
    gst_version(&major, &minor, &micro, &nano);
    if (major == 1 && minor == 22 && micro == 0)
        QEXPECT_FAIL("", "gst_decode_bin_expose keeps the end pads it collected when it finds decodebin going down",
                     Continue);
    QVERIFY2(alive.isEmpty(), qPrintable(alive));
    if (!alive.isEmpty())
        QCOMPARE(alive, QStringLiteral("2 GstDecodePad, 2 GstProxyPad")); // the sound's and the picture's
}

// Fails unless call returns within boundMs (a call that waits on the sound server never would).
#define QVERIFY_WITHIN(boundMs, call)                                                               \
    do {                                                                                           \
        const qint64 ms = took(call);                                                              \
        QVERIFY2(ms <= (boundMs), qPrintable(QStringLiteral("returned after %1 ms").arg(ms)));      \
    } while (false)

// A clip started while the sound server already hangs: its sound output is refused within the
// probe's bound, and its picture then plays at once. Nothing of the open may wait on the server
// (playbin set up a sound output of its own, which waited to the open's bound of 10 s).
void TestMediaStream::clipStartsWhileTheSoundServerHangs()
{
    if (qEnvironmentVariableIsEmpty("REELMOND_SOUND_PIDS"))
        QSKIP("no sound server of the test bed to stop (REELMOND_SOUND_PIDS)");
    const QColor colour(0xa0, 0x30, 0x60);
    const QString clip = Clip(QStringLiteral("held-first.bin"),
                              { QSize(320, 240), 2.0, colour.name(), 440, "25", Container::Program });
    QVERIFY(!clip.isEmpty());
    HeldSoundServer held;
    QVERIFY(held.Holds());
    QElapsedTimer sinceStart;
    sinceStart.start();
    auto stream = m_factory->Create();
    stream->AddVideoStream(m_device.get(), VideoArea);
    try {
        stream->AddAudioStream();
    } catch (const EOleSysError& error) {
        QCOMPARE(error.ErrorCode(), media_error::NoAudioOutput);
    }
    stream->OpenFile(QFile::encodeName(clip).toStdString());
    while (stream->WaitForOpen() == platform::OpenStatus::Opening) {
        QVERIFY2(sinceStart.elapsed() < 4000, "still opening after 4 s");
        testsupport::WaitForMedia();
    }
    stream->PrepareVideo();
    stream->Run();
    const Played played = PlayFrames(*stream, 10);
    QCOMPARE(played.frames, 10);
    const QString mismatch = ColourMismatch(played.last, colour);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    stream->Stop();
}

// A sound server that stops answering while a clip plays, or while one opens, never holds a
// call of the stream for long: each returns within its bound, the stream can be released at
// once, and a new stream plays its picture without sound. (A call that waited on the server
// would never return.)
void TestMediaStream::hungSoundServerHoldsNoCall()
{
    if (qEnvironmentVariableIsEmpty("REELMOND_SOUND_PIDS"))
        QSKIP("no sound server of the test bed to stop (REELMOND_SOUND_PIDS)");
    const QColor colour(0x30, 0xa0, 0x60);
    const QString clip = Clip(QStringLiteral("held.bin"),
                              { QSize(320, 240), 4.0, colour.name(), 440, "25", Container::Program });
    QVERIFY(!clip.isEmpty());
    const std::string path = QFile::encodeName(clip).toStdString();
    // How long a call of the stream takes, in ms.
    const auto took = [](const std::function<void()>& call) {
        QElapsedTimer timer;
        timer.start();
        call();
        return timer.elapsed();
    };

    // During a clip.
    auto playing = OpenClip(clip, Sound::On);
    QVERIFY(playing);
    playing->Run();
    QVERIFY(PlayFrames(*playing, 10).frames == 10);
    auto opening = NewStream(Sound::On);
    {
        HeldSoundServer held;
        QVERIFY(held.Holds());
        QThread::msleep(300); // the output's buffer runs dry
        for (int update = 0; update < 10; ++update) {
            QVERIFY_WITHIN(500, [&] { playing->Update(); });
            testsupport::WaitForMedia();
        }
        QVERIFY_WITHIN(1000, [&] { playing->Stop(); });
        QVERIFY_WITHIN(500, [&] { playing.reset(); });

        // An open whose sound output was set up before the server stopped answering.
        QVERIFY_WITHIN(500, [&] { opening->OpenFile(path); });
        for (int slice = 0; slice < 10; ++slice) {
            QVERIFY_WITHIN(500, [&] { opening->WaitForOpen(); });
            testsupport::WaitForMedia();
        }
        QVERIFY_WITHIN(500, [&] { opening.reset(); });

        // The next clip: its sound output is either refused within its bound or found to hang
        // while it opens; its picture plays all the same.
        auto next = m_factory->Create();
        next->AddVideoStream(m_device.get(), VideoArea);
        QVERIFY_WITHIN(1500, [&] {
            try {
                next->AddAudioStream();
            } catch (const EOleSysError& error) {
                QCOMPARE(error.ErrorCode(), media_error::NoAudioOutput);
            }
        });
        next->OpenFile(path);
        for (bool opened = false; !opened;) {
            QVERIFY_WITHIN(500, [&] { opened = next->WaitForOpen() == platform::OpenStatus::Opened; });
            if (!opened)
                testsupport::WaitForMedia();
        }
        next->PrepareVideo();
        next->Run();
        const Played played = PlayFrames(*next, 25);
        QCOMPARE(played.frames, 25);
        const QString mismatch = ColourMismatch(played.last, colour);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        QVERIFY_WITHIN(1000, [&] { next->Stop(); });
    }
}

// LeakSanitizer (sanitizer build): GLib's constructor allocates the first block of its quark
// table and never frees it once GStreamer's many quarks have made it grow. Only allocations
// made while libraries load are let through; GLib has no frame pointers, so that needs the
// slow unwinder to see the loader's frames.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:_dl_init\n";
}
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

// A state change counts as finished only once its reference to the element is gone: the
// last one disposes a released pipeline, which must be over before GStreamer shuts down.
void TestMediaStream::releasedElementIsGoneOnceWaitedFor()
{
    std::atomic<bool> disposed { false };
    auto element = gst::SinkFloating(gst_element_factory_make("fakesink", nullptr));
    QVERIFY(element);
    // Called when the element is disposed; slow, as a pipeline's disposal can be.
    g_object_weak_ref(
        G_OBJECT(element.get()),
        [](gpointer data, GObject*) {
            QThread::msleep(100);
            *static_cast<std::atomic<bool>*>(data) = true;
        },
        &disposed);
    // The changes wait for the state lock until this reference is gone: theirs is the last.
    GstElement* raw = element.get();
    GST_STATE_LOCK(raw);
    auto ready = gst::StateChange::Start(raw, GST_STATE_READY, nullptr);
    gst::StateChange::Start(raw, GST_STATE_NULL, ready);
    element.reset();
    GST_STATE_UNLOCK(raw);
    QVERIFY(gst::WaitForAllStateChanges(5 * GST_SECOND));
    QVERIFY2(disposed, "the element was still being disposed");
}

QTEST_GUILESS_MAIN(TestMediaStream)
#include "tst_mediastream.moc"
