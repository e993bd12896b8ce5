#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

namespace ui {

// A box (a message box, the error box, the Open dialog) whose window another client destroyed
// (xdotool windowclose, a window manager's kill): Qt takes no notice and its modal loop would
// wait for good, the viewer's window blocked behind a box no one can see. Each such box is
// ended as DismissBox does (a message box as its OK, the Open dialog as its Cancel), so the
// viewer goes on as after the user's answer. Lives from before the first box can show.
class VanishedBoxes : public QObject, public QAbstractNativeEventFilter {
public:
    VanishedBoxes();
    VanishedBoxes(const VanishedBoxes&) = delete;
    VanishedBoxes& operator=(const VanishedBoxes&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
};

} // namespace ui
