/*
 * Works out from the environment and the command line whether Qt should be steered to its xcb
 * platform, and does so through the variable Qt reads at start-up.
 */
#include "platform/SessionPlatform.h"

#include <cstdlib>
#include <string_view>

namespace platform {

namespace {

bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    // A variable set to the empty string counts as not set.
    return value && *value;
}

// Qt reads "-platform NAME" and "--platform NAME" from anywhere in argv.
bool PlatformOptionGiven(int argc, const char* const* argv)
{
    // Stops one short of the end: an option in last place has no name after it.
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string_view arg = argv[i] ? argv[i] : "";
        if (arg == "-platform" || arg == "--platform")
            return true;
    }
    return false;
}

} // namespace

bool ShouldRunThroughXWayland(int argc, const char* const* argv)
{
    if (IsSet("QT_QPA_PLATFORM") || PlatformOptionGiven(argc, argv))
        return false;
    const char* session = std::getenv("XDG_SESSION_TYPE");
    return IsSet("WAYLAND_DISPLAY") || (session && std::string_view(session) == "wayland");
}

void RunThroughXWaylandInWaylandSession(int argc, const char* const* argv)
{
    if (ShouldRunThroughXWayland(argc, argv))
        setenv("QT_QPA_PLATFORM", "xcb", 1);
}

} // namespace platform
