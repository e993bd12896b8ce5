#pragma once

#include "platform/TerminationSignals.h"

#include <QAbstractNativeEventFilter>
#include <QSocketNotifier>

#include <memory>

class QWidget;

namespace ui {

// Close requests from outside that Qt does not deliver as a close event: the window destroyed
// by another client (xdotool windowclose), and SIGTERM, SIGINT and SIGHUP (logout, Ctrl+C, a
// closed terminal). Each becomes the window's close() from the event loop, so it passes the
// close query like any other close: a playing clip stops first, then the window closes and
// the event loop ends. Lives inside the window's lifetime.
class OutsideCloseRequests : public QAbstractNativeEventFilter {
public:
    explicit OutsideCloseRequests(QWidget& window);
    OutsideCloseRequests(const OutsideCloseRequests&) = delete;
    OutsideCloseRequests& operator=(const OutsideCloseRequests&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void RequestClose();

    QWidget& m_window;
    platform::TerminationSignals m_signals;
    std::unique_ptr<QSocketNotifier> m_signalNotifier;
};

} // namespace ui
