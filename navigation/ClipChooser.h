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
};

} // namespace navigation
