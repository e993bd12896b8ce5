#pragma once

#include <array>
#include <csignal>

namespace platform {

// SIGTERM, SIGINT and SIGHUP turned from a process-ending default into bytes on a pipe, so the
// UI thread can read them as an event (a socket notifier on ReadFd()) and close the window the
// ordinary way. A signal the process was started with ignored (nohup) stays ignored.
// At most one instance at a time; it must live as long as anything watches ReadFd().
class TerminationSignals {
public:
    // Without a pipe (no file descriptors left) the signals keep their default action.
    TerminationSignals();
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Readable once a signal has arrived; -1 without a pipe.
    int ReadFd() const { return m_readFd; }

    // Empties the pipe. Returns whether any signal had arrived since the last call.
    bool Take();

private:
    int m_readFd = -1;
    std::array<struct sigaction, 3> m_previous { }; // SIGTERM, SIGINT, SIGHUP
};

} // namespace platform
