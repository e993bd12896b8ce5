#pragma once

#include <optional>
#include <string>

namespace navigation {

// The open dialog as the Open command sees it.
class ClipChooser {
public:
    virtual ~ClipChooser() = default;
    // Modal. The full path the user confirmed, as the file system's bytes; nothing when the
    // user cancelled.
    virtual std::optional<std::string> ChooseClip() = 0;
    // A clip was opened without the dialog (dropped on the window): the dialog is to start
    // there next time, as if the user had chosen it in it. path: full path, bytes.
    virtual void ClipOpened(const std::string& path) { static_cast<void>(path); }
};

} // namespace navigation
