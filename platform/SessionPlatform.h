#pragma once

namespace platform {

// The window's placement (centring, drag, pull-back onto the primary display) needs global
// window positions, which a Wayland compositor keeps from its clients. So in a Wayland session
// (WAYLAND_DISPLAY set, or XDG_SESSION_TYPE "wayland") the viewer runs through XWayland, unless
// the user chose a platform: QT_QPA_PLATFORM set, or Qt's -platform option given.
// Whether that applies to this process; argv as main() receives it.
bool ShouldRunThroughXWayland(int argc, const char* const* argv);

// Sets QT_QPA_PLATFORM to "xcb" when ShouldRunThroughXWayland; says nothing. Call before the
// application object exists.
void RunThroughXWaylandInWaylandSession(int argc, const char* const* argv);

} // namespace platform
