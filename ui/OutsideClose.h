#pragma once

#include "platform/TerminationSignals.h"

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QSocketNotifier>

#include <memory>

class QWidget;

namespace ui {

// Close requests from outside that Qt does not deliver as a close event: the window destroyed
// by another client (xdotool windowclose), and SIGTERM, SIGINT and SIGHUP (logout, Ctrl+C, a
// closed terminal). Each becomes the window's close() from the event loop, so it passes the
// close query like any other close: a playing clip stops first, then the window closes and
// the event loop ends.
// No one may be left to answer a box: a request first ends every box on the screen as its OK
// (the Open dialog as its Cancel) would, so what follows the answer still runs, and from then
// until the event loop ends every box that shows is ended the same way. Lives inside the
// window's lifetime, from before FormCreate: a request while its error box is up leaves the
// window unopened (Requested()).
class OutsideCloseRequests : public QObject, public QAbstractNativeEventFilter {
public:
    // signals: installed at the start of the process; what arrived before is taken once the
    // first event loop runs.
    OutsideCloseRequests(QWidget& window, platform::TerminationSignals& signals);
    OutsideCloseRequests(const OutsideCloseRequests&) = delete;
    OutsideCloseRequests& operator=(const OutsideCloseRequests&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // Whether a close from outside has come: the window is not to be shown after it.
    bool Requested() const { return m_requested; }

    // Boxes wait for the user again: the event loop has ended (or never ran), and the
    // tear-down's own error box is for the user to read.
    void StopDismissing();

protected:
    // Watches every box that shows while a close from outside is on its way.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RequestClose();
    void Close();

    QWidget& m_window;
    platform::TerminationSignals& m_signals;
    std::unique_ptr<QSocketNotifier> m_signalNotifier;
    bool m_requested = false;
    bool m_dismissing = false;
};

} // namespace ui
