#include "ui/OutsideClose.h"

#include "platform/X11Desktop.h"
#include "ui/Guard.h"
#include "ui/MessageBoxes.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace ui {

OutsideCloseRequests::OutsideCloseRequests(QWidget& window,
                                           platform::TerminationSignals& signals)
    : m_window(window), m_signals(signals)
{
    if (m_signals.ReadFd() >= 0) {
        m_signalNotifier = std::make_unique<QSocketNotifier>(m_signals.ReadFd(),
                                                             QSocketNotifier::Read);
        QObject::connect(m_signalNotifier.get(), &QSocketNotifier::activated, this, [this] {
            if (m_signals.Take())
                RequestClose();
        });
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
    // The tear-down after the event loop shows its own error box, for the user to read.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                     [this] { StopDismissing(); });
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
    // Queued: a native event filter runs inside Qt's own handling of the X event. The call
    // runs in the innermost event loop, which is a box's when one is up.
    QMetaObject::invokeMethod(this, [this] { Close(); }, Qt::QueuedConnection);
}

void OutsideCloseRequests::Close()
{
    m_requested = true;
    if (!m_dismissing) {
        m_dismissing = true;
        QCoreApplication::instance()->installEventFilter(this);
    }
    DismissOpenBoxes();
    Guard([this] { m_window.close(); });
}

void OutsideCloseRequests::StopDismissing()
{
    if (!m_dismissing)
        return;
    m_dismissing = false;
    QCoreApplication::instance()->removeEventFilter(this);
}

bool OutsideCloseRequests::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* box = qobject_cast<QDialog*>(watched);
        if (box && box->isWindow()) {
            // Posted, so it is answered inside its own event loop, which exec() starts after
            // the show.
            QPointer<QDialog> shown(box);
            QMetaObject::invokeMethod(
                this,
                [shown] {
                    if (shown && shown->isVisible())
                        DismissBox(*shown);
                },
                Qt::QueuedConnection);
        }
    }
    return false;
}

} // namespace ui
