#include "ui/VanishedBoxes.h"

#include "platform/X11Desktop.h"
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

namespace ui {

VanishedBoxes::VanishedBoxes() { QCoreApplication::instance()->installNativeEventFilter(this); }

bool VanishedBoxes::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    const WId destroyed = platform::DestroyedWindow(eventType, message);
    if (!destroyed)
        return false;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QDialog*>(window);
        if (!box || !box->isVisible() || box->internalWinId() != destroyed)
            continue;
        // Queued: a native event filter runs inside Qt's own handling of the X event; the
        // answer then reaches the box inside its own event loop.
        QPointer<QDialog> gone(box);
        QMetaObject::invokeMethod(
                this,
                [gone] {
                    if (gone && gone->isVisible())
                        DismissBox(*gone);
                },
                Qt::QueuedConnection);
    }
    return false;
}

} // namespace ui
