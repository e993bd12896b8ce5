#pragma once

#include <mutex>

class QAbstractEventDispatcher;

namespace platform {

// Wakes the event loop of the thread that made it, from any thread: a streaming thread tells
// the UI thread, which waits in its event loop, that a frame or a message has come. Once
// Disable has returned, no wake is under way and none comes.
class LoopWake {
public:
    LoopWake();

    void Wake();
    void Disable();

private:
    std::mutex m_mutex;
    QAbstractEventDispatcher* m_dispatcher; // null: a thread without an event loop
};

} // namespace platform
