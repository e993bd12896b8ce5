#pragma once

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QtGui/qwindowdefs.h>

#include <optional>
#include <vector>

// The few X11 facts that Qt does not report reliably after a window-manager move.
// Every function degrades to "unknown" (or false) where there is no X11 connection.
namespace platform {

// Whether any mouse button is held down right now (asks the X server, not Qt's event state).
bool PointerButtonDown();

// The window's real position on the screen as the X server has it.
std::optional<QPoint> WindowScreenPosition(WId window);

// Hands the window to the window manager's move (_NET_WM_MOVERESIZE), anchored at `pressedAt`
// (screen pixels): the window keeps its offset to that point, wherever the pointer is by now.
// Releases this client's pointer grab first. False when no window manager offers the move.
bool StartWindowManagerMove(WId window, QPoint pressedAt);

// Cuts the window to these rectangles, in the window's own device pixels, for drawing and
// mouse input alike (X SHAPE). Qt's own mask scales each rectangle on its own and rounds, which
// opens seams between rectangles at fractional scale factors. False where there is no X11.
bool SetWindowShape(WId window, const std::vector<QRect>& deviceRects);

// Ends a window-manager move of the window that is still running (_NET_WM_MOVERESIZE_CANCEL):
// one started just after the button had already come up waits for a release that never comes.
// Does nothing when no move runs.
void CancelWindowManagerMove(WId window);

// The window a native event, as Qt's native event filters receive it, tells has been
// destroyed; 0 for any other event. Qt takes no notice when another client destroys its window.
WId DestroyedWindow(const QByteArray& eventType, const void* message);

// Whether a native event tells that the window has been destroyed.
bool IsWindowDestroyedEvent(const QByteArray& eventType, const void* message, WId window);

} // namespace platform
