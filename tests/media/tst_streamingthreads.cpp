// The preparing pipelines' streaming threads: every task of such a pipeline runs on a thread
// of the pool it was made with, and the next preparations run on the same threads instead of
// new ones (each new thread takes a glibc arena that keeps what it frees). Real playbins of the
// viewer's set-up on real clips, the bus read as the first-picture maker reads it.
// Runs inside the test bed under the leak check.

#include "platform/LoopWake.h"
#include "platform/MediaRuntime.h"
#include "platform/gst/BusReader.h"
#include "platform/gst/GstPtr.h"
#include "platform/gst/GstStateChange.h"
#include "platform/gst/PlaybinSetup.h"
#include "platform/gst/SoundOutput.h"
#include "platform/gst/StreamingThreads.h"
#include "platform/gst/VideoOutput.h"
#include "tests/support/ClipMaker.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <atomic>
#include <mutex>
#include <set>
#include <unistd.h>

using namespace testsupport;
Q_DECLARE_METATYPE(testsupport::Container)
namespace gst = platform::gst;

namespace {

// What a preparation's bus saw: the kernel's ids of the threads its tasks entered (a task posts
// STREAM_STATUS ENTER from its own thread), and whether its preroll has ended.
struct Seen {
    std::mutex mutex;
    std::set<pid_t> threads;
    std::atomic<bool> prerolled { false };
};

// One preparation as the first-picture maker makes it: the playbin without sound, the video
// output, the placeholder sound output, PAUSED, then taken down; done once it is disposed.
bool Prepare(const QString& clip, GstTaskPool* threads, Seen& seen)
{
    gst::ElementPtr pipeline = gst::MakePlaybin(gst::SoundStream::Ignored, { }, threads);
    if (!pipeline)
        return false;
    auto wake = std::make_shared<platform::LoopWake>();
    wake->Disable();
    auto output = std::make_shared<gst::VideoOutput>(std::move(wake));
    const gst::SoundOutput placeholder(pipeline.get());
    gst::CharPtr uri(gst_filename_to_uri(QFile::encodeName(clip).constData(), nullptr));
    g_object_set(pipeline.get(), "uri", uri.get(), "video-sink", output->Bin(), nullptr);
    GstElement* posting = pipeline.get();
    gst::BusReader bus(pipeline.get(), [&seen, posting](GstMessage* message) {
        GstStreamStatusType type = GST_STREAM_STATUS_TYPE_CREATE;
        GstElement* owner = nullptr;
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_STREAM_STATUS) {
            gst_message_parse_stream_status(message, &type, &owner);
            if (type == GST_STREAM_STATUS_TYPE_ENTER) {
                std::lock_guard lock(seen.mutex);
                seen.threads.insert(gettid());
            }
        } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ASYNC_DONE && GST_MESSAGE_SRC(message) == GST_OBJECT(posting)) {
            seen.prerolled = true;
        }
    });
    auto change = gst::StateChange::Start(pipeline.get(), GST_STATE_PAUSED, nullptr);
    for (int waited = 0; !seen.prerolled && waited < 10000; waited += 10)
        QTest::qWait(10);
    const bool prerolled = seen.prerolled;
    gst::TakeDown(pipeline.get(), gst::Preroll::MayBeUnderWay, std::move(change));
    pipeline.reset();
    return gst::WaitForAllStateChanges(10 * GST_SECOND) && prerolled;
}

} // namespace

class TestStreamingThreads : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void preparationsShareThePoolsThreads_data();
    void preparationsShareThePoolsThreads();

private:
    int m_argc = 0;
    char** m_argv = nullptr;
    platform::MediaRuntime m_runtime { m_argc, m_argv };
    QTemporaryDir m_dir;
};

void TestStreamingThreads::preparationsShareThePoolsThreads_data()
{
    QTest::addColumn<Container>("container");
    QTest::addColumn<bool>("withSound");
    QTest::newRow("program stream with sound") << Container::Program << true;
    QTest::newRow("program stream, picture only") << Container::Program << false;
    QTest::newRow("transport stream with sound") << Container::Transport << true;
}

void TestStreamingThreads::preparationsShareThePoolsThreads()
{
    QFETCH(Container, container);
    QFETCH(bool, withSound);
    ClipOptions options;
    options.size = { 720, 576 };
    options.seconds = 2.0;
    options.container = container;
    if (withSound)
        options.toneHz = 440;
    const QString clip = MakeClip(m_dir.filePath(QStringLiteral("%1.bin").arg(QTest::currentDataTag())), options);
    QVERIFY(!clip.isEmpty());

    const gst::ObjectPtr<GstTaskPool> threads = gst::MakeStreamingThreads();
    Seen first;
    QVERIFY(Prepare(clip, threads.get(), first));
    const int started = gst::StartedThreads(threads.get());
    QVERIFY2(started > 0, "the preparation's tasks took no thread of the pool");
    // Every task ran on a thread of the pool: no other thread entered one.
    QCOMPARE(int(first.threads.size()), started);

    Seen later;
    for (int round = 0; round < 4; ++round)
        QVERIFY(Prepare(clip, threads.get(), later));
    // Four more preparations, one after the other, on the same threads.
    QCOMPARE(gst::StartedThreads(threads.get()), started);
    std::set<pid_t> all = first.threads;
    all.insert(later.threads.begin(), later.threads.end());
    QCOMPARE(int(all.size()), started);
}

// GStreamer's plugins keep a few allocations for the process's life, reachable only through
// libraries' static data; what dlopen's constructors allocate while they load is let through.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:_dl_init\n";
}

QTEST_GUILESS_MAIN(TestStreamingThreads)
#include "tst_streamingthreads.moc"
