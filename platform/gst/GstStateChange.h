#pragma once

#include <gst/gst.h>

#include <functional>
#include <memory>
#include <optional>

// State changes carried out on a thread pool of their own. A change that involves a sound output
// can block for as long as the sound server does not answer (a stopped daemon, a Bluetooth
// headset gone): the user-interface thread only ever waits for one with a bound, and a
// change that never ends costs a pool thread, never the window.
namespace platform::gst {

class StateChange {
public:
    // Starts element's change to state on a pool thread, once the change after (may be null)
    // has finished, so the changes of one element happen in the order they were asked for.
    // The change holds its own reference to element until it is done, and counts as finished
    // only once that is gone (the last one disposes a released pipeline).
    // released, when given, runs on the pool thread once the change has let its reference go
    // (after the last one, element has been disposed), before the change counts as finished.
    static std::shared_ptr<StateChange> Start(GstElement* element, GstState state,
                                              std::shared_ptr<StateChange> after,
                                              std::function<void()> released = { });

    // Runs work on element on a pool thread, once after has finished (a wait for element's
    // pending change, changing nothing). Its result is success.
    static std::shared_ptr<StateChange> Run(GstElement* element, void (*work)(GstElement*),
                                            std::shared_ptr<StateChange> after);

    // Waits up to bound (0: just looks) for the change to finish: its result, or nothing
    // while it is still under way.
    std::optional<GstStateChangeReturn> Wait(GstClockTime bound);

    struct Shared; // what the pool thread and the waiters share
    explicit StateChange(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) { }

private:
    // Counts the change as pending and hands it to the pool.
    static std::shared_ptr<StateChange> Queue(GstElement* element, std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> m_shared;
};

// Waits up to bound for every change started by StateChange in this process to finish: false
// when one is still under way (a sink that hangs). GStreamer must then not be shut down,
// which would wait for it without end.
bool WaitForAllStateChanges(GstClockTime bound);

} // namespace platform::gst
