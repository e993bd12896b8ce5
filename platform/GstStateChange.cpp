/*
 * Runs element state changes on GStreamer's own threads, so the caller does not block in
 * gst_element_set_state. Start counts the change and queues Change, which waits for the preceding
 * change, sets the state and publishes the result; Finished then drops the job's reference and
 * lowers the count. The handle and the job share one Shared block, so either may go first. Wait
 * watches one change, WaitForAllStateChanges the count for the process.
 */
#include "platform/GstStateChange.h"

#include <condition_variable>
#include <mutex>

namespace platform::gst {

struct StateChange::Shared {
    GstState state = GST_STATE_VOID_PENDING;
    std::shared_ptr<StateChange> after;
    std::mutex mutex;
    std::condition_variable done;
    // Empty until the state call has returned; guarded by mutex.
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

void Change(GstElement* element, gpointer data)
{
    auto& shared = **static_cast<std::shared_ptr<StateChange::Shared>*>(data);
    if (shared.after) {
        shared.after->Wait(GST_CLOCK_TIME_NONE);
        shared.after.reset(); // the chain is not kept longer than needed
    }
    // Called without the lock, so that a bounded Wait can still time out while this blocks.
    const GstStateChangeReturn result = gst_element_set_state(element, shared.state);
    {
        std::lock_guard lock(shared.mutex);
        shared.result = result;
    }
    shared.done.notify_all();
}

void Finished(gpointer data)
{
    delete static_cast<std::shared_ptr<StateChange::Shared>*>(data);
    Pending& pending = AllPending();
    {
        std::lock_guard lock(pending.mutex);
        --pending.count;
    }
    pending.none.notify_all();
}

} // namespace

std::shared_ptr<StateChange> StateChange::Start(GstElement* element, GstState state,
                                                std::shared_ptr<StateChange> after)
{
    auto shared = std::make_shared<Shared>();
    shared->state = state;
    shared->after = std::move(after);
    auto change = std::make_shared<StateChange>(shared);
    {
        Pending& pending = AllPending();
        std::lock_guard lock(pending.mutex);
        // Counted before the job is queued: Finished could otherwise run first and take the count
        // below zero.
        ++pending.count;
    }
    gst_element_call_async(element, Change, new std::shared_ptr<Shared>(std::move(shared)),
                           Finished);
    return change;
}

std::optional<GstStateChangeReturn> StateChange::Wait(GstClockTime bound)
{
    std::unique_lock lock(m_shared->mutex);
    const auto finished = [&] { return m_shared->result.has_value(); };
    // GST_CLOCK_TIME_NONE has all 64 bits set; as signed nanoseconds it would be -1 and end the
    // wait at once.
    if (bound == GST_CLOCK_TIME_NONE)
        m_shared->done.wait(lock, finished);
    else
        m_shared->done.wait_for(lock, std::chrono::nanoseconds(bound), finished);
    // Still empty when the bound ran out first.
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
