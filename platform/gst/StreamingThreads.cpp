#include "platform/gst/StreamingThreads.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::gst {

namespace {

// What the threads and the pool object share: it outlives the object while a thread still ends.
struct Workers {
    struct Job {
        GstTaskPoolFunction function;
        gpointer data;
    };
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    int idle = 0;
    bool ending = false;
    std::vector<std::thread> threads;
};

void Serve(const std::shared_ptr<Workers>& workers)
{
    std::unique_lock lock(workers->mutex);
    for (;;) {
        ++workers->idle;
        workers->wake.wait(lock, [&] { return workers->ending || !workers->jobs.empty(); });
        --workers->idle;
        if (workers->jobs.empty())
            return;
        const Workers::Job job = workers->jobs.front();
        workers->jobs.pop_front();
        lock.unlock();
        job.function(job.data);
        lock.lock();
    }
}

} // namespace

} // namespace platform::gst

extern "C" {

struct ReelmondStreamingThreads {
    GstTaskPool parent;
    std::shared_ptr<platform::gst::Workers>* workers;
};

struct ReelmondStreamingThreadsClass {
    GstTaskPoolClass parent;
};

G_DEFINE_TYPE(ReelmondStreamingThreads, reelmond_streaming_threads, GST_TYPE_TASK_POOL)

} // extern "C"

namespace platform::gst {

namespace {

ReelmondStreamingThreads* Of(GstTaskPool* pool) { return reinterpret_cast<ReelmondStreamingThreads*>(pool); }

// Nothing to prepare or clean up: threads are started as tasks need them.
void Prepare(GstTaskPool*, GError**) { }
void Cleanup(GstTaskPool*) { }

gpointer Push(GstTaskPool* pool, GstTaskPoolFunction function, gpointer data, GError**)
{
    const std::shared_ptr<Workers>& workers = *Of(pool)->workers;
    std::lock_guard lock(workers->mutex);
    workers->jobs.push_back({ function, data });
    if (workers->idle >= int(workers->jobs.size()))
        workers->wake.notify_one();
    else {
        workers->threads.emplace_back(Serve, workers);
        GST_INFO_OBJECT(pool, "streaming thread %zu started", workers->threads.size());
    }
    // No handle: a task waits for its own function to end (gst_task_join), not for the thread.
    return nullptr;
}

void Finalize(GObject* object)
{
    auto* self = reinterpret_cast<ReelmondStreamingThreads*>(object);
    std::unique_ptr<std::shared_ptr<Workers>> held(self->workers);
    const std::shared_ptr<Workers> workers = *held;
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(workers->mutex);
        workers->ending = true;
        threads.swap(workers->threads);
    }
    workers->wake.notify_all();
    // No task holds the pool any more, so every thread is idle, but for the one whose task let
    // the last reference go: it ends by itself once its task's function returns.
    for (std::thread& thread : threads) {
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else
            thread.join();
    }
    G_OBJECT_CLASS(reelmond_streaming_threads_parent_class)->finalize(object);
}

} // namespace

} // namespace platform::gst

extern "C" {

static void reelmond_streaming_threads_class_init(ReelmondStreamingThreadsClass* klass)
{
    G_OBJECT_CLASS(klass)->finalize = platform::gst::Finalize;
    GstTaskPoolClass* pool = GST_TASK_POOL_CLASS(klass);
    pool->prepare = platform::gst::Prepare;
    pool->cleanup = platform::gst::Cleanup;
    pool->push = platform::gst::Push;
}

static void reelmond_streaming_threads_init(ReelmondStreamingThreads* self)
{
    self->workers = new std::shared_ptr<platform::gst::Workers>(std::make_shared<platform::gst::Workers>());
}

} // extern "C"

namespace platform::gst {

ObjectPtr<GstTaskPool> MakeStreamingThreads()
{
    auto* pool = static_cast<GstTaskPool*>(g_object_new(reelmond_streaming_threads_get_type(), nullptr));
    return ObjectPtr<GstTaskPool>(GST_TASK_POOL(gst_object_ref_sink(pool)));
}

int StartedThreads(GstTaskPool* pool)
{
    const std::shared_ptr<Workers>& workers = *Of(pool)->workers;
    std::lock_guard lock(workers->mutex);
    return int(workers->threads.size());
}

} // namespace platform::gst
