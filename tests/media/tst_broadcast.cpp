// Recordings as television makes them (tools/make-recording: interlaced H.264, HEVC Main 10,
// multiplexes, recordings cut, joined or damaged), played by the GStreamer media layer in the
// test bed: each plays its picture as ffmpeg decodes it, moving across each change to its last
// frame, with the sound of each part, and ends with its last picture kept.

#include "platform/Errors.h"
#include "platform/GstMediaStream.h"
#include "platform/gst/GstPtr.h"
#include "platform/MediaRuntime.h"
#include "platform/VideoDevice.h"
#include "tests/support/LatePictures.h"
#include "tests/support/MediaWait.h"
#include "tests/support/PictureMeasure.h"
#include "tests/support/RecordingMaker.h"
#include "tests/support/ToneProbe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest/QTest>

#include <random>

using namespace testsupport;
using platform::EOleSysError;
using platform::FrameStatus;
using platform::MediaStream;
namespace gst = platform::gst;

namespace {

constexpr QSize VideoArea(704, 480);

// What the stream showed of a recording.
struct Shown {
    QList<int> numbers;            // in the order shown
    QMap<int, QImage> pictures;    // by number, at the comparison size
    QMap<int, int64_t> soundMarks; // by number: the sound recorder's position when it came
    qint64 elapsedMs = 0;          // from Run to the end
    QImage kept;                   // the current frame after the end
    bool endsForGood = false;      // Update still says Ended after the end
};

// The numbers in [from, to) that a player must show of the recording.
QList<int> Required(const Recording& recording, int from, int to)
{
    QList<int> required;
    for (int number = std::max(from, recording.showFrom); number < to; ++number) {
        const bool missable = std::any_of(recording.mayMiss.begin(), recording.mayMiss.end(),
                                          [&](const QPair<int, int>& range) {
                                              return number >= range.first && number < range.second;
                                          });
        if (!missable)
            required.append(number);
    }
    return required;
}


// What is wrong with the numbers shown; empty when nothing is. They rise from each to the next
// (an interlaced frame is a picture per field: its number may show twice in a row, never more)
// and end with the last picture, and at most the share of those required that may come late
// (LatePictures.h; at least two) is missing. Where data is damaged or lost (the recording's
// mayMiss), the decoder may show pictures it could not decode whole, whose numbers are
// garbage: the numbers rise up to the damage and again from the first clean picture after it
// (its range's end) to the last.
QString NumberingFault(const Recording& recording, const QList<int>& shownNumbers)
{
    QStringList shown;
    for (int number : shownNumbers)
        shown.append(QString::number(number));
    const QString list = shown.join(u' ');
    QList<int> numbers;
    for (qsizetype i = 0; i < shownNumbers.size(); ++i) {
        if (i >= 2 && shownNumbers[i] == shownNumbers[i - 1] && shownNumbers[i] == shownNumbers[i - 2])
            return QStringLiteral("a picture shown three times: %1").arg(list);
        if (numbers.isEmpty() || shownNumbers[i] != numbers.last())
            numbers.append(shownNumbers[i]);
    }
    if (numbers.isEmpty())
        return QStringLiteral("no picture");
    if (numbers.last() != recording.frames - 1)
        return QStringLiteral("ends at %1, not %2: %3").arg(numbers.last()).arg(recording.frames - 1).arg(list);
    // The rising run at the start, and the one at the end.
    auto head = numbers.cbegin();
    while (head + 1 != numbers.cend() && *(head + 1) > *head)
        ++head;
    ++head;
    auto tail = numbers.cend() - 1;
    while (tail != numbers.cbegin() && *(tail - 1) < *tail)
        --tail;
    if (head != numbers.cend()) {
        if (recording.mayMiss.isEmpty())
            return QStringLiteral("out of order: %1").arg(list);
        // Garbage only while the damage lasts, and the clean pictures from its end on.
        const QPair<int, int> damage = recording.mayMiss.first();
        if (*tail > damage.second || tail - head > damage.second - damage.first + 5)
            return QStringLiteral("out of order past the damage (%1 to %2): %3")
                .arg(damage.first).arg(damage.second).arg(list);
    }
    QList<int> trusted(numbers.cbegin(), head);
    trusted.append(QList<int>(tail, numbers.cend()));
    const QList<int> required = Required(recording, 0, recording.frames);
    const qsizetype missing = std::count_if(required.begin(), required.end(),
                                            [&](int number) { return !trusted.contains(number); });
    if (missing > std::max<qsizetype>(2, testsupport::LatePicturesAllowed(required.size())))
        return QStringLiteral("%1 of %2 missing: %3").arg(missing).arg(required.size()).arg(list);
    return { };
}

// A decoder of H.264 that accepts the stream and errs on its first buffer, as a decoder does on
// a coding it cannot take (openh264dec on field coding). Registered under two names.
struct FailingDecoder {
    GstElement parent;
};
struct FailingDecoderClass {
    GstElementClass parent;
};

G_DEFINE_TYPE(FailingDecoder, failing_decoder, GST_TYPE_ELEMENT)

GstStaticPadTemplate FailingSink = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS("video/x-h264, alignment=(string)au, stream-format=(string){ avc, byte-stream }"));
GstStaticPadTemplate FailingSource = GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS,
                                                              GST_STATIC_CAPS("video/x-raw"));

GstFlowReturn FailOnFirstBuffer(GstPad*, GstObject* parent, GstBuffer* buffer)
{
    gst_buffer_unref(buffer);
    GST_ELEMENT_ERROR(parent, STREAM, DECODE, ("cannot decode this coding"), (nullptr));
    return GST_FLOW_ERROR;
}

void failing_decoder_class_init(FailingDecoderClass* klass)
{
    auto* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_add_static_pad_template(element, &FailingSink);
    gst_element_class_add_static_pad_template(element, &FailingSource);
    gst_element_class_set_static_metadata(element, "Failing decoder", "Codec/Decoder/Video",
                                          "Errs on its first buffer", "Reelmond tests");
}

void failing_decoder_init(FailingDecoder* self)
{
    GstPad* sink = gst_pad_new_from_static_template(&FailingSink, "sink");
    gst_pad_set_chain_function(sink, FailOnFirstBuffer);
    gst_element_add_pad(GST_ELEMENT(self), sink);
    gst_element_add_pad(GST_ELEMENT(self), gst_pad_new_from_static_template(&FailingSource, "src"));
}

} // namespace

class TestBroadcast : public QObject {
    Q_OBJECT

private:
    // Opens and plays path to its end as the viewer's frame loop does; a failed open (the
    // viewer's box) is a test failure.
    std::optional<Shown> Play(const QString& path);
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
    void recordingPlaysThrough_data();
    void recordingPlaysThrough();
    void failingDecoderIsReplacedOnce_data();
    void failingDecoderIsReplacedOnce();
    void damagedCopiesEndCleanly_data();
    void damagedCopiesEndCleanly();
};

void TestBroadcast::initTestCase()
{
    if (const QString missing = RecordingMakerMissing(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    QVERIFY(m_dir.isValid());
    m_device = platform::VideoDevice::Create();
    m_factory = platform::CreateGstMediaStreamFactory();
}

void TestBroadcast::cleanupTestCase()
{
    m_factory.reset();
    m_device.reset();
}

ToneRecorder* TestBroadcast::Recorder()
{
    if (!m_recorder && m_recorderProblem.isEmpty()) {
        m_recorder = std::make_unique<ToneRecorder>();
        m_recorderProblem = m_recorder->Start();
        if (!m_recorderProblem.isEmpty())
            m_recorder.reset();
    }
    return m_recorder.get();
}

std::optional<Shown> TestBroadcast::Play(const QString& path)
{
    ToneRecorder* recorder = Recorder();
    auto stream = m_factory->Create();
    Shown shown;
    try {
        stream->AddVideoStream(m_device.get(), VideoArea);
        if (recorder)
            stream->AddAudioStream();
        stream->OpenFile(QFile::encodeName(path).toStdString());
        while (stream->WaitForOpen() == platform::OpenStatus::Opening)
            WaitForMedia();
        stream->PrepareVideo();
        stream->Run();
    } catch (const EOleSysError& error) {
        QTest::qFail(qPrintable(QStringLiteral("the open fails (the viewer's box): %1 (%2)")
                                    .arg(QString::fromStdString(error.Message()))
                                    .arg(quint32(error.ErrorCode()), 8, 16)),
                     __FILE__, __LINE__);
        return std::nullopt;
    }
    QElapsedTimer timer;
    timer.start();
    const auto take = [&] {
        const QImage frame = stream->CurrentFrame();
        const int number = FrameNumber(frame);
        shown.numbers.append(number);
        if (!shown.pictures.contains(number))
            shown.pictures.insert(number, ComparisonPicture(frame));
        if (recorder)
            shown.soundMarks.insert(number, recorder->Position());
    };
    if (!stream->CurrentFrame().isNull()) // shown while the clip opened
        take();
    for (FrameStatus status; timer.elapsed() < 60000 && (status = stream->Update()) != FrameStatus::Ended;) {
        if (status == FrameStatus::NewFrame)
            take();
        else
            WaitForMedia();
    }
    shown.elapsedMs = timer.elapsed();
    shown.endsForGood = stream->Update() == FrameStatus::Ended;
    shown.kept = stream->CurrentFrame().copy();
    QThread::msleep(400); // the sound still in the server's buffers, and the monitor's lag
    stream->Stop();
    return shown;
}

// The kinds of recording of the table, by row name.
const QList<QPair<const char*, const char*>>& Kinds()
{
    static const QList<QPair<const char*, const char*>> kinds {
        // Broadcast HD and SD channels (DVB-S2, DVB-T2): interlaced H.264, which a decoder of
        // progressive H.264 only refuses; 10-bit HEVC, which a decoder of 8-bit HEVC corrupts.
        { "H.264 1080i TFF + MP2", "h264-1080i-mp2" },
        { "H.264 576i + AAC LATM", "h264-576i-latm" },
        // AAC (ADTS) that the PMT gives the stream type of MPEG audio, as some DVB muxers do.
        { "H.264 576i + AAC typed as MPEG audio", "h264-576i-aac-as-mpa" },
        { "HEVC Main 10 720 + AAC", "hevc10-720-aac" },
        { "H.264 1080i from inside a GOP + E-AC-3", "h264-1080i-gop-eac3" },
        // Radio first, then two TV programmes, each with a tone of its own.
        { "multiplex, radio first", "multiplex" },
        // Random bytes after the video packets' headers, false PCRs in their adaptation fields.
        { "damaged, false PCRs", "damaged" },
        { "MPEG-2 1080i + AC-3 5.1", "mpeg2-1080i-ac3" },
        { "MPEG-2 4:2:2 576i", "mpeg2-422-576i" },
        { "sound MP2 then AC-3", "sound-codec-change" },
        { "576 then 1080", "resolution-change" },
        { "two recordings 1 h apart", "joined-hour-apart" },
        { "33-bit time stamp wrap", "pts-wrap" },
        { "MPEG-2 cut inside a GOP", "mpeg2-gop-cut" },
        { "sound 3 s after the picture", "sound-late" },
        { "400 packets lost", "packets-lost" },
        { "garbage in payloads only", "payload-garbage" },
    };
    return kinds;
}

void TestBroadcast::recordingPlaysThrough_data()
{
    QTest::addColumn<QString>("kind");
    for (const auto& [row, kind] : Kinds())
        QTest::newRow(row) << QString::fromLatin1(kind);
}

void TestBroadcast::recordingPlaysThrough()
{
    QFETCH(QString, kind);
    const QString path = m_dir.filePath(kind + QStringLiteral(".bin"));
    const std::optional<Recording> recording = MakeRecording(kind, path);
    QVERIFY(recording);
    const std::optional<ReferencePictures> reference = DecodeReference(path, recording->reference);
    QVERIFY(reference);
    const std::optional<Shown> shown = Play(path);
    QVERIFY(shown);
    qInfo("%lld pictures in %lld ms", qlonglong(shown->numbers.size()), shown->elapsedMs);

    // Moving through every part to the last picture, which stays after the end.
    const QString fault = NumberingFault(*recording, shown->numbers);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY(shown->endsForGood);
    QCOMPARE(FrameNumber(shown->kept), recording->frames - 1);
    // In real time, with no wait for a clock to catch up after a jump or damage.
    QVERIFY2(shown->elapsedMs <= qint64(recording->seconds * 1000) + 2500,
             qPrintable(QStringLiteral("played in %1 ms").arg(shown->elapsedMs)));

    // The picture as ffmpeg decodes it: the first shown that can be decoded, the first of each
    // part after a change, and the last.
    QList<int> compared { shown->numbers.last() };
    if (const auto first = std::find_if(shown->numbers.begin(), shown->numbers.end(),
                                        [&](int n) { return n >= recording->showFrom; });
        first != shown->numbers.end())
        compared.append(*first);
    // (Searched in the rising run at the end: pictures shown during damage may carry any
    // number.)
    auto tail = shown->numbers.cend() - 1;
    while (tail != shown->numbers.cbegin() && *(tail - 1) < *tail)
        --tail;
    for (int change : recording->changes) {
        const auto after = std::find_if(tail, shown->numbers.cend(), [&](int n) { return n >= change; });
        if (after != shown->numbers.cend())
            compared.append(*after);
    }
    for (int number : compared) {
        QVERIFY2(reference->contains(number),
                 qPrintable(QStringLiteral("ffmpeg shows no picture %1").arg(number)));
        const double ssim = Ssim(LumaOf(shown->pictures.value(number)), LumaOf(reference->value(number)));
        QVERIFY2(ssim >= 0.85, qPrintable(QStringLiteral("picture %1: SSIM %2").arg(number).arg(ssim, 0, 'f', 3)));
    }

    // The sound of each part, and never another programme's.
    ToneRecorder* recorder = Recorder();
    if (!recorder) {
        qInfo("sound not checked: %s", qPrintable(m_recorderProblem));
        return;
    }
    const auto mark = [&](int number, bool atOrAfter) -> std::optional<int64_t> {
        if (atOrAfter) {
            const auto found = shown->soundMarks.lowerBound(number);
            return found == shown->soundMarks.end() ? std::nullopt : std::optional(found.value());
        }
        auto found = shown->soundMarks.upperBound(number);
        if (found == shown->soundMarks.begin())
            return std::nullopt;
        return (--found).value();
    };
    // The monitor's recording lags up to 0.3 s behind what plays.
    constexpr int64_t Lag = ToneRecorder::SampleRate * 3 / 10;
    constexpr int64_t Slack = ToneRecorder::SampleRate * 15 / 100;
    for (const Recording::Part& part : recording->parts) {
        if (part.tone < 0)
            continue;
        // From a little after the part's first picture to a little before its last: its own
        // sound, whatever the monitor's lag and a busy machine's delay in taking a frame.
        const std::optional<int64_t> from = mark(part.from + 2, true);
        const std::optional<int64_t> to = mark(part.to - 1, false);
        QVERIFY2(from && to && *to - Slack > *from + Lag,
                 qPrintable(QStringLiteral("pictures %1 to %2 not shown").arg(part.from).arg(part.to)));
        const Samples heard = recorder->Read(*from + Lag, *to - Slack);
        if (part.tone > 0)
            QVERIFY2(HasTone(heard, part.tone),
                     qPrintable(QStringLiteral("no %1 Hz with pictures %2 to %3 (level %4)")
                                    .arg(part.tone).arg(part.from).arg(part.to).arg(Level(heard))));
        else
            QVERIFY2(IsSilent(heard), qPrintable(QStringLiteral("sound with pictures %1 to %2 (level %3)")
                                                     .arg(part.from).arg(part.to).arg(Level(heard))));
        for (const Recording::Part& other : recording->parts) {
            if (other.tone > 0 && other.tone != part.tone)
                QVERIFY2(!HasTone(heard, other.tone),
                         qPrintable(QStringLiteral("%1 Hz with pictures %2 to %3")
                                        .arg(other.tone).arg(part.from).arg(part.to)));
        }
    }
    const Samples all = recorder->Read(shown->soundMarks.first(), shown->soundMarks.last() + Lag);
    for (int tone : recording->neverTones)
        QVERIFY2(!HasTone(all, tone), qPrintable(QStringLiteral("another programme's %1 Hz heard").arg(tone)));
}

// A decoder that takes the stream and errs before its first picture is replaced by the next
// candidate for the same caps: the clip opens again without it, without the box, and plays to
// its end with its sound. Only once: when the next candidate errs as well, the open fails.
void TestBroadcast::failingDecoderIsReplacedOnce_data()
{
    QTest::addColumn<int>("failing");
    QTest::newRow("one failing decoder") << 1;
    QTest::newRow("two failing decoders") << 2;
}

void TestBroadcast::failingDecoderIsReplacedOnce()
{
    QFETCH(int, failing);
    static const bool registered
        = gst_element_register(nullptr, "reelmondfailingdec1", GST_RANK_PRIMARY + 20, failing_decoder_get_type())
        && gst_element_register(nullptr, "reelmondfailingdec2", GST_RANK_PRIMARY + 10, failing_decoder_get_type());
    QVERIFY(registered);
    // The second one goes below every other decoder unless it is to fail too.
    gst::ObjectPtr<GstPluginFeature> second(gst_registry_lookup_feature(gst_registry_get(), "reelmondfailingdec2"));
    QVERIFY(second);
    gst_plugin_feature_set_rank(second.get(), failing == 2 ? GST_RANK_PRIMARY + 10 : GST_RANK_NONE);

    const QString path = m_dir.filePath(QStringLiteral("replaced.bin"));
    const std::optional<Recording> recording = MakeRecording(QStringLiteral("h264-576i-latm"), path);
    QVERIFY(recording);
    if (failing == 1) {
        const std::optional<Shown> shown = Play(path);
        QVERIFY(shown);
        const QString fault = NumberingFault(*recording, shown->numbers);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        return;
    }
    auto stream = m_factory->Create();
    stream->AddVideoStream(m_device.get(), VideoArea);
    QVERIFY_THROWS_EXCEPTION(EOleSysError, {
        stream->OpenFile(QFile::encodeName(path).toStdString());
        while (stream->WaitForOpen() == platform::OpenStatus::Opening)
            WaitForMedia();
    });
}

// Fuzz cases (not in the suite: REELMOND_FUZZ=1, see tests/fuzz-recordings): each recording of
// the table with a piece cut out, bits flipped, or its end cut off. Nothing crashes (the
// sanitizer build aborts on any fault of memory) and nothing hangs: the open either fails with
// the layer's error (the viewer's box) or the recording plays what it can and ends.
void TestBroadcast::damagedCopiesEndCleanly_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("seed");
    const int seeds = qEnvironmentVariableIntValue("REELMOND_FUZZ");
    if (seeds <= 0)
        QTest::newRow("off") << QString() << QString() << 0;
    for (const auto& [row, kind] : Kinds())
        for (const char* damage : { "cut", "flip", "truncate" })
            for (int seed = 1; seed <= seeds; ++seed)
                QTest::addRow("%s, %s %d", row, damage, seed) << QString::fromLatin1(kind)
                                                             << QString::fromLatin1(damage) << seed;
}

void TestBroadcast::damagedCopiesEndCleanly()
{
    QFETCH(QString, kind);
    QFETCH(QString, damage);
    QFETCH(int, seed);
    if (kind.isEmpty())
        QSKIP("the fuzz pass runs with REELMOND_FUZZ=seeds (tests/fuzz-recordings)");
    static QMap<QString, std::pair<QByteArray, Recording>> made; // each kind made once
    if (!made.contains(kind)) {
        const QString whole = m_dir.filePath(kind + QStringLiteral("-whole.bin"));
        const std::optional<Recording> recording = MakeRecording(kind, whole);
        QVERIFY(recording);
        QFile file(whole);
        QVERIFY(file.open(QIODevice::ReadOnly));
        made.insert(kind, { file.readAll(), *recording });
    }
    const auto& [original, recording] = made.value(kind);
    QByteArray bytes = original;
    std::mt19937 random(quint32(seed * 7919 + int(qHash(kind + damage))));
    const auto within = [&](qsizetype from, qsizetype to) {
        return qsizetype(std::uniform_int_distribution<qsizetype>(from, std::max(from, to - 1))(random));
    };
    if (damage == QLatin1String("cut"))
        bytes.remove(within(bytes.size() / 10, bytes.size() * 9 / 10), within(1, bytes.size() / 5));
    else if (damage == QLatin1String("flip"))
        for (qsizetype flips = bytes.size() / 2000; flips > 0; --flips)
            bytes[within(0, bytes.size())] ^= char(1 << within(0, 8));
    else
        bytes.truncate(within(bytes.size() / 20, bytes.size()));
    const QString path = m_dir.filePath(QStringLiteral("fuzz.bin"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();

    auto stream = m_factory->Create();
    QElapsedTimer timer;
    timer.start();
    try {
        stream->AddVideoStream(m_device.get(), VideoArea);
        try {
            stream->AddAudioStream(); // the sound decoders get the damage too
        } catch (const EOleSysError&) {
        }
        stream->OpenFile(QFile::encodeName(path).toStdString());
        while (stream->WaitForOpen() == platform::OpenStatus::Opening)
            WaitForMedia();
        stream->PrepareVideo();
        stream->Run();
    } catch (const EOleSysError& error) {
        qInfo("the box: %s (%x)", error.Message().c_str(), quint32(error.ErrorCode()));
        QVERIFY2(timer.elapsed() < 12000, qPrintable(QStringLiteral("refused after %1 ms").arg(timer.elapsed())));
        return;
    }
    int frames = stream->CurrentFrame().isNull() ? 0 : 1;
    // The open's bound, the clip, and the bound on a wait for a frame (8 s) at most.
    const qint64 bound = 10000 + qint64(recording.seconds * 1000) + 9000;
    for (FrameStatus status; timer.elapsed() < bound && (status = stream->Update()) != FrameStatus::Ended;) {
        if (status == FrameStatus::NewFrame)
            ++frames;
        else
            WaitForMedia();
    }
    QVERIFY2(timer.elapsed() < bound, qPrintable(QStringLiteral("still playing after %1 ms").arg(timer.elapsed())));
    qInfo("%d pictures of %d in %lld ms", frames, recording.frames, timer.elapsed());
    stream->Stop();
}

// LeakSanitizer (sanitizer build): as in the other media tests, only what libraries allocate
// while they load is let through.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:_dl_init\n";
}
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

QTEST_GUILESS_MAIN(TestBroadcast)
#include "tst_broadcast.moc"
