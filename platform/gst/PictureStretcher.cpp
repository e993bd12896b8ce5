/*
 * Runs picture stretches in the background: Post appends a task under the queue's mutex, and one
 * worker thread takes tasks from the front and calls their callbacks with the mutex released. A
 * callback may therefore post again without deadlock. The destructor sets the stop flag, empties
 * the queue and joins the worker, so no callback runs once it has returned.
 */
#include "platform/gst/PictureStretcher.h"

#include "platform/FrameScaler.h"
#include "platform/gst/ScaledFrame.h"

#include <gst/video/video.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace platform::gst {

namespace {

struct Task {
    SamplePtr sample;
    QSize size;
    std::function<bool()> wanted;
    std::function<void(QImage)> done;
};

// The sample's picture stretched over size; null when it holds none it can read.
QImage Stretch(GstSample* sample, QSize size, const std::shared_ptr<FrameScaler::ResamplerCache>& resamplers)
{
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstVideoInfo info;
    GstVideoFrame frame { };
    // The mapping comes last, so a return here leaves nothing to unmap.
    if (!caps || !buffer || !gst_video_info_from_caps(&info, caps)
        || !gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ))
        return { };
    // A scaler per picture: each keeps its pixels (the only image of them); the resampler and
    // its working memory are the cache's.
    FrameScaler scaler(size, resamplers);
    QImage picture = Scale(scaler, frame);
    gst_video_frame_unmap(&frame);
    return picture;
}

} // namespace

struct PictureStretcher::Queue {
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<Task> tasks;
    bool stopping = false;
    std::thread thread;
};

PictureStretcher::PictureStretcher() : m_queue(std::make_shared<Queue>())
{
    m_queue->thread = std::thread([queue = m_queue] {
        // Made and used on this thread alone, so it needs no lock of its own.
        const auto resamplers = std::make_shared<FrameScaler::ResamplerCache>();
        std::unique_lock lock(queue->mutex);
        for (;;) {
            // The condition is checked under the mutex before sleeping, so a task posted while the
            // worker was busy is not missed.
            queue->posted.wait(lock, [&] { return queue->stopping || !queue->tasks.empty(); });
            if (queue->stopping)
                return;
            Task task = std::move(queue->tasks.front());
            queue->tasks.pop_front();
            lock.unlock();
            // Asked just before the stretch rather than at posting, so a picture given up while it
            // waited costs no scaling.
            if (task.wanted())
                task.done(Stretch(task.sample.get(), task.size, resamplers));
            task = { }; // the sample and the callbacks' captures go outside the lock
            lock.lock();
        }
    });
}

PictureStretcher::~PictureStretcher()
{
    std::deque<Task> dropped;
    {
        std::lock_guard lock(m_queue->mutex);
        m_queue->stopping = true;
        // Swapped out so that the samples and captures are released after the mutex is; neither
        // callback of a dropped task is called.
        dropped.swap(m_queue->tasks);
    }
    m_queue->posted.notify_all();
    dropped.clear();
    // A thread cannot join itself, so the last owner must not let go of the stretcher inside
    // wanted or done.
    m_queue->thread.join();
}

void PictureStretcher::Post(SamplePtr sample, QSize size, std::function<bool()> wanted,
                            std::function<void(QImage)> done)
{
    {
        std::lock_guard lock(m_queue->mutex);
        // Reached when a callback still running during destruction posts again.
        if (m_queue->stopping)
            return;
        m_queue->tasks.push_back({ std::move(sample), size, std::move(wanted), std::move(done) });
    }
    m_queue->posted.notify_one();
}

} // namespace platform::gst
