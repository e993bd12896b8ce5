// The decoded pictures' memory: blocks freed come back for the next pictures instead of going
// to the C library, an HD clip decoded through the video output takes its pictures from it, and
// memory the kernel refuses fails the allocation instead of ending the process.
// Runs inside the test bed under the leak check.

#include "platform/Errors.h"
#include "platform/GstMediaStream.h"
#include "platform/LoopWake.h"
#include "platform/MediaErrors.h"
#include "platform/MediaRuntime.h"
#include "platform/VideoDevice.h"
#include "platform/gst/GstPtr.h"
#include "platform/gst/PictureAllocator.h"
#include "platform/gst/PlaybinSetup.h"
#include "platform/gst/VideoOutput.h"
#include "tests/support/ClipMaker.h"
#include "tests/support/MediaWait.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <gst/video/video.h>
#include <malloc.h>
#include <pthread.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testsupport;
namespace gst = platform::gst;

namespace {

struct MemoryUnref {
    void operator()(GstMemory* memory) const { gst_memory_unref(memory); }
};
using MemoryPtr = std::unique_ptr<GstMemory, MemoryUnref>;

constexpr gsize HdPicture = 3133440; // 1920 x 1088 I420
constexpr gsize Aligned = 63;

MemoryPtr Allocate(GstAllocator* allocator, gsize size, gsize align = Aligned)
{
    GstAllocationParams params;
    gst_allocation_params_init(&params);
    params.align = align;
    return MemoryPtr(gst_allocator_alloc(allocator, size, &params));
}

const guint8* DataOf(GstMemory* memory)
{
    GstMapInfo map;
    if (!gst_memory_map(memory, &map, GST_MAP_READ))
        return nullptr;
    const guint8* data = map.data;
    gst_memory_unmap(memory, &map);
    return data;
}

bool Fill(GstMemory* memory, guint8 value)
{
    GstMapInfo map;
    if (!gst_memory_map(memory, &map, GST_MAP_WRITE))
        return false;
    std::memset(map.data, value, map.size);
    gst_memory_unmap(memory, &map);
    return true;
}

// Every byte of memory is value.
bool Holds(GstMemory* memory, guint8 value)
{
    GstMapInfo map;
    if (!gst_memory_map(memory, &map, GST_MAP_READ))
        return false;
    bool all = true;
    for (gsize at = 0; at < map.size && all; ++at)
        all = map.data[at] == value;
    gst_memory_unmap(memory, &map);
    return all;
}

// This process's address space in bytes (VmSize), or 0.
rlim_t AddressSpace()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0)
            return rlim_t(std::stoull(line.substr(7))) * 1024;
    return 0;
}

// Lets this process's address space grow by margin bytes at most from here.
bool LimitAddressSpace(rlim_t margin)
{
    rlimit limit { };
    getrlimit(RLIMIT_AS, &limit);
    const rlim_t now = AddressSpace();
    limit.rlim_cur = now + margin;
    return now > 0 && setrlimit(RLIMIT_AS, &limit) == 0;
}

// Runs work in a child process; its wait status.
template<typename Work>
int StatusOfChild(Work work)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(work());
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -1;
    return status;
}

QString Described(int status)
{
    if (status == -1)
        return QStringLiteral("no child process");
    if (WIFSIGNALED(status))
        return QStringLiteral("killed by signal %1").arg(WTERMSIG(status));
    return QStringLiteral("exit code %1").arg(WEXITSTATUS(status));
}

} // namespace

class TestPictureAllocator : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void freedBlocksComeBack_data();
    void freedBlocksComeBack();
    void copiesAndSharesHoldThePicture();
    void refusedMemoryFailsTheAllocation();
    void refusedPicturesEndTheClipInAnError();
    void hdPicturesComeFromTheAllocator();

private:
    int m_argc = 0;
    char** m_argv = nullptr;
    platform::MediaRuntime m_runtime { m_argc, m_argv };
    QTemporaryDir m_dir;
};

void TestPictureAllocator::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

// A block freed is handed out again for the next memory of its size and alignment, and only
// for that: a picture of another size gets a block of its own.
void TestPictureAllocator::freedBlocksComeBack_data()
{
    QTest::addColumn<gsize>("nextSize");
    QTest::addColumn<gsize>("nextAlign");
    QTest::addColumn<bool>("sameBlock");
    QTest::newRow("same size") << HdPicture << Aligned << true;
    QTest::newRow("another size") << gsize(622080) << Aligned << false;
    QTest::newRow("another alignment") << HdPicture << gsize(15) << false;
    QTest::newRow("beyond a page") << HdPicture << gsize(16383) << false;
}

void TestPictureAllocator::freedBlocksComeBack()
{
    QFETCH(gsize, nextSize);
    QFETCH(gsize, nextAlign);
    QFETCH(bool, sameBlock);
    const auto allocator = gst::MakePictureAllocator();
    MemoryPtr first = Allocate(allocator.get(), HdPicture);
    QVERIFY(first);
    const guint8* data = DataOf(first.get());
    QVERIFY(data);
    QCOMPARE(reinterpret_cast<guintptr>(data) & Aligned, guintptr(0));
    first.reset();
    MemoryPtr next = Allocate(allocator.get(), nextSize, nextAlign);
    QVERIFY(next);
    QCOMPARE(next->size, nextSize);
    QCOMPARE(reinterpret_cast<guintptr>(DataOf(next.get())) & nextAlign, guintptr(0));
    QCOMPARE(DataOf(next.get()) == data, sameBlock);
}

// What GstVideoDecoder does with a picture the decoder still holds (a copy) and what buffer
// spans do (a share): each holds the picture's bytes; a copy keeps the alignment and reuses a
// freed block; a share keeps its parent's block from being handed out while it lives.
void TestPictureAllocator::copiesAndSharesHoldThePicture()
{
    const auto allocator = gst::MakePictureAllocator();
    MemoryPtr original = Allocate(allocator.get(), HdPicture);
    QVERIFY(Fill(original.get(), 0x5a));
    MemoryPtr spare = Allocate(allocator.get(), HdPicture);
    const guint8* spareData = DataOf(spare.get());
    spare.reset();

    MemoryPtr copy(gst_memory_copy(original.get(), 0, -1));
    QVERIFY(copy);
    QCOMPARE(copy->size, HdPicture);
    QVERIFY(Holds(copy.get(), 0x5a));
    QCOMPARE(DataOf(copy.get()), spareData);
    QCOMPARE(reinterpret_cast<guintptr>(DataOf(copy.get())) & Aligned, guintptr(0));

    MemoryPtr share(gst_memory_share(original.get(), 1000, 2000));
    QVERIFY(share);
    QCOMPARE(share->size, gsize(2000));
    QVERIFY(Holds(share.get(), 0x5a));
    QCOMPARE(DataOf(share.get()), DataOf(original.get()) + 1000);
    gsize offset = 0;
    MemoryPtr rest(gst_memory_share(original.get(), 3000, 5000));
    QVERIFY(gst_memory_is_span(share.get(), rest.get(), &offset));
    QCOMPARE(offset, gsize(1000));

    const guint8* originalData = DataOf(original.get());
    original.reset(); // the shares hold it
    MemoryPtr meanwhile = Allocate(allocator.get(), HdPicture);
    QVERIFY(DataOf(meanwhile.get()) != originalData);
    QVERIFY(Holds(share.get(), 0x5a));
    share.reset();
    rest.reset();
    MemoryPtr after = Allocate(allocator.get(), HdPicture);
    QCOMPARE(DataOf(after.get()), originalData);
}

// Where the kernel refuses to map more (a lowered address space limit), a new picture and a
// copy of one fail as GstAllocator allows, and the process goes on: the pictures it has stay
// good, and one of a kept block's size still comes from that block.
void TestPictureAllocator::refusedMemoryFailsTheAllocation()
{
    const auto allocator = gst::MakePictureAllocator();
    MemoryPtr kept = Allocate(allocator.get(), HdPicture);
    QVERIFY(Fill(kept.get(), 0x5a));
    MemoryPtr spare = Allocate(allocator.get(), HdPicture);
    QVERIFY(spare);
    const guint8* spareData = DataOf(spare.get());
    spare.reset();
    // The children's answers: 0 as wanted, else the first check that failed.
    const int status = StatusOfChild([&] {
        if (!LimitAddressSpace(1 << 20))
            return 100;
        if (MemoryPtr(gst_allocator_alloc(allocator.get(), 64 << 20, nullptr)))
            return 1;
        MemoryPtr reused = Allocate(allocator.get(), HdPicture);
        if (!reused || DataOf(reused.get()) != spareData)
            return 2;
        if (MemoryPtr(gst_memory_copy(kept.get(), 0, -1)))
            return 3;
        return Holds(kept.get(), 0x5a) ? 0 : 4;
    });
    QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, qPrintable(Described(status)));
}

// A clip whose pictures the kernel refuses (4080 x 4080, 25 MB each, where the address space
// may grow by 24 MB; a small clip's second open maps 2 MB more): opened as the viewer opens it,
// the decoder's allocation fails, the open fails with the media layer's error (which the viewer
// shows in its box), and the process goes on to its ordinary end. Mostly the decoder's error
// ends the open at once; about one open in six stood still until the preroll bound instead.
void TestPictureAllocator::refusedPicturesEndTheClipInAnError()
{
#ifdef REELMOND_SANITIZE_BUILD
    // AddressSanitizer's own allocator ends the process on any allocation refused (mpeg2dec's
    // first, a picture-sized g_malloc), and its shadow memory takes of the margin.
    QSKIP("the sanitizer's allocator aborts on refused memory");
#endif
    if (const QString missing = ClipMakerMissing(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    ClipOptions options;
    options.seconds = 0.4;
    const QString small = MakeClip(m_dir.filePath(QStringLiteral("small.bin")), options);
    options.size = QSize(4080, 4080);
    const QString huge = MakeClip(m_dir.filePath(QStringLiteral("huge.bin")), options);
    QVERIFY(!small.isEmpty() && !huge.isEmpty());
    // The children's answers: 0 the open failed as an open fails; 1 it opened; 2 another
    // error; 3 the small clip did not open; 100 no limit.
    const int status = StatusOfChild([&] {
        try {
            const auto device = platform::VideoDevice::Create();
            const auto factory = platform::CreateGstMediaStreamFactory();
            const auto open = [&](const QString& clip) {
                auto stream = factory->Create();
                stream->AddVideoStream(device.get(), QSize(704, 480));
                stream->OpenFile(QFile::encodeName(clip).toStdString());
                while (stream->WaitForOpen() == platform::OpenStatus::Opening)
                    WaitForMedia();
                stream->Stop();
            };
            try {
                open(small); // loads the plugins the pipeline needs
            } catch (const platform::EOleSysError&) {
                return 3;
            }
            // Within the limit, what the pipeline needs besides its pictures: its threads'
            // stacks smaller than the default 8 MB, the C library's heap grown in its arenas
            // instead of new 64 MB ones.
            pthread_attr_t attributes;
            pthread_attr_init(&attributes);
            pthread_attr_setstacksize(&attributes, 2 << 20);
            pthread_setattr_default_np(&attributes);
            pthread_attr_destroy(&attributes);
            mallopt(M_ARENA_MAX, 1);
            if (!LimitAddressSpace(rlim_t(24) << 20))
                return 100;
            try {
                open(huge);
            } catch (const platform::EOleSysError& error) {
                std::fprintf(stderr, "the open failed: %s\n", error.Message().c_str());
                const int code = error.ErrorCode();
                return code == platform::media_error::OpenFailed || code == platform::media_error::OpenTimedOut ? 0 : 2;
            }
            return 1;
        } catch (const platform::EOleSysError&) {
            return 3;
        }
    });
    QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, qPrintable(Described(status)));
}

// An HD clip (coded 1088 lines, mpeg2dec) played through the video output: every picture it
// hands over, the decoder's copies among them, is memory of the allocator.
void TestPictureAllocator::hdPicturesComeFromTheAllocator()
{
    if (const QString missing = ClipMakerMissing(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    ClipOptions options;
    options.size = QSize(1920, 1080);
    options.seconds = 2.0;
    options.picture = Picture::Moving;
    const QString clip = MakeClip(m_dir.filePath(QStringLiteral("hd.bin")), options);
    QVERIFY(!clip.isEmpty());
    gst::VideoOutput video(std::make_shared<platform::LoopWake>());
    // The viewer's playbin: its decoder choice puts mpeg2dec first.
    const gst::ElementPtr playbin = gst::MakePlaybin(gst::SoundStream::Decoded);
    QVERIFY(playbin);
    gst::CharPtr uri(gst_filename_to_uri(QFile::encodeName(clip).constData(), nullptr));
    g_object_set(playbin.get(), "uri", uri.get(), "video-sink", video.Bin(), nullptr);
    QVERIFY(gst_element_set_state(playbin.get(), GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE);

    QSet<QByteArray> kinds;
    int frames = 0;
    QElapsedTimer timer;
    timer.start();
    while (!video.Ended() && timer.elapsed() < 20000) {
        const gst::SamplePtr sample = video.TakeSample();
        if (!sample) {
            QTest::qWait(5);
            continue;
        }
        GstBuffer* buffer = gst_sample_get_buffer(sample.get());
        GstMemory* memory = gst_buffer_peek_memory(buffer, 0);
        kinds.insert(QByteArray(memory->allocator ? memory->allocator->mem_type : "none"));
        ++frames;
    }
    gst_element_set_state(playbin.get(), GST_STATE_NULL);
    QVERIFY2(frames >= 25, qPrintable(QString::number(frames)));
    QCOMPARE(kinds, QSet<QByteArray> { "ReelmondPictureMemory" });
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

QTEST_GUILESS_MAIN(TestPictureAllocator)
#include "tst_pictureallocator.moc"
