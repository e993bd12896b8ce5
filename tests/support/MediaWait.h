#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace testsupport {

// Waits in the event loop as the window does between frames: until a stream wakes it (a
// frame, the end, an error), an event comes, or boundMs pass.
inline void WaitForMedia(int boundMs = 50)
{
    QTimer bound;
    bound.setSingleShot(true);
    bound.start(boundMs);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

} // namespace testsupport
