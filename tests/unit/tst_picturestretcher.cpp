// Pictures made ahead of their clips are stretched on one thread of their own: each keeps
// pixels of its own (a later one never shows through an earlier), in the order posted, none
// for a job no longer wanted, and whatever still waits when the stretcher goes is let go.
#include "platform/gst/PictureStretcher.h"

#include <gst/video/video.h>

#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr QSize Area(704, 480);

// A sample of a plain I420 picture of size: luma y, no colour.
platform::gst::SamplePtr GreySample(QSize size, uint8_t y)
{
    GstVideoInfo info;
    gst_video_info_set_format(&info, GST_VIDEO_FORMAT_I420, guint(size.width()), guint(size.height()));
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, info.size, nullptr);
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_WRITE);
    std::memset(map.data, 128, map.size);
    std::memset(map.data, y, GST_VIDEO_INFO_PLANE_OFFSET(&info, 1));
    gst_buffer_unmap(buffer, &map);
    GstCaps* caps = gst_video_info_to_caps(&info);
    GstSample* sample = gst_sample_new(buffer, caps, nullptr, nullptr);
    gst_caps_unref(caps);
    gst_buffer_unref(buffer);
    return platform::gst::SamplePtr(sample);
}

// What the stretcher's thread handed over, waited for from the test's thread.
struct Results {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<QImage> pictures;
    std::vector<std::thread::id> threads;

    std::function<void(QImage)> Done()
    {
        return [this](QImage picture) {
            std::lock_guard lock(mutex);
            pictures.push_back(std::move(picture));
            threads.push_back(std::this_thread::get_id());
            changed.notify_all();
        };
    }
    bool WaitFor(size_t count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return pictures.size() >= count; });
    }
};

int Grey(const QImage& image) { return qGreen(image.pixel(image.width() / 2, image.height() / 2)); }

} // namespace

class TestPictureStretcher : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { gst_init(nullptr, nullptr); }

    // Pictures of different sizes (another resampler) and of the same size (the same one), in
    // the order posted, all on one thread that is not the poster's, each with pixels of its
    // own while all are kept.
    void picturesKeepTheirOwnPixels()
    {
        Results results;
        const std::vector<std::pair<QSize, uint8_t>> posted { { { 720, 576 }, 40 }, { { 720, 576 }, 200 },
                                                              { { 160, 120 }, 120 }, { { 720, 576 }, 90 } };
        {
            platform::gst::PictureStretcher stretcher;
            for (const auto& [size, y] : posted)
                stretcher.Post(GreySample(size, y), Area, [] { return true; }, results.Done());
            QVERIFY(results.WaitFor(posted.size()));
        }
        std::lock_guard lock(results.mutex);
        QCOMPARE(results.pictures.size(), posted.size());
        int previous = -1;
        for (size_t at = 0; at < posted.size(); ++at) {
            const QImage& picture = results.pictures[at];
            QCOMPARE(picture.size(), Area);
            QCOMPARE(picture.format(), QImage::Format_RGB32);
            // Limited range: luma y is (y - 16) * 255 / 219 in RGB.
            const int expected = qBound(0, qRound((posted[at].second - 16) * 255.0 / 219.0), 255);
            QVERIFY2(std::abs(Grey(picture) - expected) <= 2,
                     qPrintable(QStringLiteral("picture %1: grey %2, expected %3").arg(at).arg(Grey(picture)).arg(expected)));
            QVERIFY(Grey(picture) != previous);
            previous = Grey(picture);
            QCOMPARE(results.threads[at], results.threads.front());
        }
        QVERIFY(results.threads.front() != std::this_thread::get_id());
    }

    // A job released before its picture is stretched gets none, and the jobs after it still do.
    void anUnwantedPictureIsSkipped()
    {
        Results results;
        std::atomic<int> asked { 0 };
        platform::gst::PictureStretcher stretcher;
        stretcher.Post(GreySample({ 320, 240 }, 60), Area, [&] { ++asked; return false; }, results.Done());
        stretcher.Post(GreySample({ 320, 240 }, 180), Area, [] { return true; }, results.Done());
        QVERIFY(results.WaitFor(1));
        std::lock_guard lock(results.mutex);
        QCOMPARE(asked.load(), 1);
        QCOMPARE(results.pictures.size(), size_t(1));
        QVERIFY(Grey(results.pictures.front()) > 150);
    }

    // The stretcher goes while pictures wait behind a slow one: it waits for that one only,
    // and lets the samples of the others go (GStreamer's leaks tracer would see them kept).
    void goingDropsWhatWaits()
    {
        std::atomic<int> stretched { 0 };
        std::atomic<bool> started { false }, released { false };
        std::thread release;
        GstSample* watched = nullptr;
        {
            platform::gst::PictureStretcher stretcher;
            stretcher.Post(GreySample({ 320, 240 }, 60), Area, [&] {
                started = true;
                while (!released) // until the test lets it go
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return true;
            }, [&](QImage) { ++stretched; });
            platform::gst::SamplePtr waiting = GreySample({ 320, 240 }, 90);
            watched = gst_sample_ref(waiting.get());
            stretcher.Post(std::move(waiting), Area, [] { return true; }, [&](QImage) { ++stretched; });
            while (!started)
                std::this_thread::yield();
            release = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                released = true;
            });
        }
        release.join();
        QCOMPARE(stretched.load(), 1);
        QCOMPARE(GST_MINI_OBJECT_REFCOUNT_VALUE(watched), 1); // only the test's own
        gst_sample_unref(watched);
    }
};

QTEST_GUILESS_MAIN(TestPictureStretcher)
#include "tst_picturestretcher.moc"
