#pragma once

#include <QPoint>
#include <QtGui/qwindowdefs.h>

#include <optional>

// The few X11 facts that Qt does not report reliably after a window-manager move.
// Every function degrades to "unknown" (or false) where there is no X11 connection.
namespace platform {

// Whether any mouse button is held down right now (asks the X server, not Qt's event state).
bool PointerButtonDown();

// The window's real position on the screen as the X server has it.
std::optional<QPoint> WindowScreenPosition(WId window);

} // namespace platform
