#include "platform/gst/GstStateChange.h"

#include "platform/gst/GstPtr.h"

#include <condition_variable>
#include <mutex>

namespace platform::gst {

struct StateChange::Shared {
    GstState state = GST_STATE_VOID_PENDING; // VOID_PENDING: work only
    void (*work)(GstElement*) = nullptr;
    std::shared_ptr<StateChange> after;
    std::function<void()> released;
    std::mutex mutex;
    std::condition_variable done;
    std::optional<GstStateChangeReturn> result;
};

namespace {

// The changes under way in the process. Made once and never destroyed: a pool thread that
// is still blocked when the process ends must find it intact.
struct Pending {
    std::mutex mutex;
    std::condition_variable none;
    int count = 0;
};
Pending& AllPending()
{
    static Pending* pending = new Pending;
    return *pending;
}

// One change as the pool thread carries it out. It holds its own reference to the element.
struct Job {
    gst::ElementPtr element;
    std::shared_ptr<StateChange::Shared> shared;
};

void Change(gpointer data, gpointer)
{
    std::unique_ptr<Job> job(static_cast<Job*>(data));
    auto& shared = *job->shared;
    if (shared.after) {
        shared.after->Wait(GST_CLOCK_TIME_NONE);
        shared.after.reset(); // the chain is not kept longer than needed
    }
    GstStateChangeReturn result = GST_STATE_CHANGE_SUCCESS;
    if (shared.state == GST_STATE_VOID_PENDING)
        shared.work(job->element.get());
    else
        result = gst_element_set_state(job->element.get(), shared.state);
    {
        std::lock_guard lock(shared.mutex);
        shared.result = result;
    }
    shared.done.notify_all();
    // The reference goes before the change counts as finished: the last one disposes a
    // released pipeline, which must be over before GStreamer is shut down
    // (WaitForAllStateChanges), or its objects are still alive then, or disposed while it ends.
    const std::function<void()> released = std::move(shared.released);
    job.reset();
    if (released)
        released();
    Pending& pending = AllPending();
    {
        std::lock_guard lock(pending.mutex);
        --pending.count;
    }
    pending.none.notify_all();
}

// GStreamer's own pool (gst_element_call_async) drops its reference to the element only after
// its completion callback: the end of a disposal could not be waited for.
GThreadPool* Pool()
{
    static GThreadPool* pool = g_thread_pool_new(Change, nullptr, -1, FALSE, nullptr);
    return pool;
}

} // namespace

std::shared_ptr<StateChange> StateChange::Start(GstElement* element, GstState state,
                                                std::shared_ptr<StateChange> after,
                                                std::function<void()> released)
{
    auto shared = std::make_shared<Shared>();
    shared->state = state;
    shared->after = std::move(after);
    shared->released = std::move(released);
    return Queue(element, std::move(shared));
}

std::shared_ptr<StateChange> StateChange::Run(GstElement* element, void (*work)(GstElement*),
                                              std::shared_ptr<StateChange> after)
{
    auto shared = std::make_shared<Shared>();
    shared->work = work;
    shared->after = std::move(after);
    return Queue(element, std::move(shared));
}

std::shared_ptr<StateChange> StateChange::Queue(GstElement* element, std::shared_ptr<Shared> shared)
{
    auto change = std::make_shared<StateChange>(shared);
    {
        Pending& pending = AllPending();
        std::lock_guard lock(pending.mutex);
        ++pending.count;
    }
    g_thread_pool_push(Pool(), new Job { gst::AddRef(element), std::move(shared) }, nullptr);
    return change;
}

std::optional<GstStateChangeReturn> StateChange::Wait(GstClockTime bound)
{
    std::unique_lock lock(m_shared->mutex);
    const auto finished = [&] { return m_shared->result.has_value(); };
    if (bound == GST_CLOCK_TIME_NONE)
        m_shared->done.wait(lock, finished);
    else
        m_shared->done.wait_for(lock, std::chrono::nanoseconds(bound), finished);
    return m_shared->result;
}

bool WaitForAllStateChanges(GstClockTime bound)
{
    Pending& pending = AllPending();
    std::unique_lock lock(pending.mutex);
    return pending.none.wait_for(lock, std::chrono::nanoseconds(bound),
                                 [&] { return pending.count == 0; });
}

} // namespace platform::gst
