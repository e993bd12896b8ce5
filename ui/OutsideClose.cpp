#include "ui/OutsideClose.h"

#include "platform/X11Desktop.h"
#include "ui/Guard.h"

#include <QCoreApplication>
#include <QWidget>

namespace ui {

OutsideCloseRequests::OutsideCloseRequests(QWidget& window)
    : m_window(window)
{
    if (m_signals.ReadFd() >= 0) {
        m_signalNotifier = std::make_unique<QSocketNotifier>(m_signals.ReadFd(),
                                                             QSocketNotifier::Read);
        QObject::connect(m_signalNotifier.get(), &QSocketNotifier::activated, &m_window, [this] {
            if (m_signals.Take())
                RequestClose();
        });
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
}

bool OutsideCloseRequests::nativeEventFilter(const QByteArray& eventType, void* message,
                                             qintptr*)
{
    if (platform::IsWindowDestroyedEvent(eventType, message, m_window.internalWinId()))
        RequestClose();
    return false;
}

void OutsideCloseRequests::RequestClose()
{
    // Queued: a native event filter runs inside Qt's own handling of the X event.
    QMetaObject::invokeMethod(
        &m_window, [window = &m_window] { Guard([window] { window->close(); }); },
        Qt::QueuedConnection);
}

} // namespace ui
