/*
 * Wake holds the mutex throughout its call, so Disable waits for one in progress, and later ones
 * find null.
 */
#include "platform/LoopWake.h"

#include <QAbstractEventDispatcher>

namespace platform {

LoopWake::LoopWake() : m_dispatcher(QAbstractEventDispatcher::instance()) { }

void LoopWake::Wake()
{
    const std::lock_guard lock(m_mutex);
    if (m_dispatcher)
        m_dispatcher->wakeUp();
}

void LoopWake::Disable()
{
    const std::lock_guard lock(m_mutex);
    m_dispatcher = nullptr;
}

} // namespace platform
