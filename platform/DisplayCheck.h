#pragma once

#include <optional>
#include <string>

namespace platform {

// Qt ends the process with an abort when its X11 platform finds no X server. Called with the
// process's own argc and argv before the application object exists, this tells that case in
// advance: the platform Qt would choose (its -platform option, else QT_QPA_PLATFORM, else X11
// unless a Wayland session is announced) is X11, and no X server answers on the display it
// would use (its -display option, else DISPLAY). Then it returns the one line to report;
// otherwise nothing, and every other platform is left to Qt.
std::optional<std::string> UnopenableDisplay(int argc, const char* const* argv);

} // namespace platform
