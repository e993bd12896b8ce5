/*
 * A pipe carries each watched signal from the handler to the event loop: the handler writes a byte
 * to a file-wide descriptor, and Take drains the other end. The constructor publishes the write
 * end before it installs the handlers, and the destructor restores the old actions before it
 * closes the pipe, so the order of both matters.
 */
#include "platform/TerminationSignals.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::array<int, 3> WatchedSignals { SIGTERM, SIGINT, SIGHUP };

// A signal handler can reach nothing else: the write end of the one instance's pipe.
std::atomic<int> writeFd { -1 };
static_assert(std::atomic<int>::is_always_lock_free, "used from a signal handler");

void OnTerminationSignal(int signal)
{
    // write may change errno, which the interrupted code may be just about to read.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    // Non-blocking: a full pipe already says that a signal is waiting.
    [[maybe_unused]] const ssize_t written = ::write(writeFd.load(), &byte, 1);
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_readFd = fds[0];
    writeFd.store(fds[1]);

    struct sigaction action { };
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < WatchedSignals.size(); ++i) {
        ::sigaction(WatchedSignals[i], nullptr, &m_previous[i]);
        // The old action is stored for an ignored signal too, so the destructor can put back all
        // three alike.
        if (m_previous[i].sa_handler != SIG_IGN)
            ::sigaction(WatchedSignals[i], &action, nullptr);
    }
}

TerminationSignals::~TerminationSignals()
{
    if (m_readFd < 0)
        return;
    for (std::size_t i = 0; i < WatchedSignals.size(); ++i)
        ::sigaction(WatchedSignals[i], &m_previous[i], nullptr);
    ::close(writeFd.exchange(-1));
    ::close(m_readFd);
}

bool TerminationSignals::Take()
{
    if (m_readFd < 0)
        return false;
    bool any = false;
    unsigned char buffer[16];
    // Ends when the empty non-blocking pipe makes read fail; several signals thus give one true.
    while (::read(m_readFd, buffer, sizeof buffer) > 0)
        any = true;
    return any;
}

} // namespace platform
