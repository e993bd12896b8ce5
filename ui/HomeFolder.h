#pragma once

#include <string>

namespace ui {

// The home folder as the file system's bytes: $HOME, as the shell and the desktop's dialogs
// read "~"; where it is unset, the one the user database gives. The open dialog's "~" and its
// places list both go by it.
std::string HomeFolder();

} // namespace ui
