/*
 * Predicts whether Qt would choose X11 and fail to connect. The platform is settled first from
 * option and environment; only for X11 is a trial connection opened and closed again.
 */
#include "platform/DisplayCheck.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <string_view>

namespace platform {

namespace {

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The value of a Qt option ("-name value" or "--name value"), or nothing.
std::optional<std::string> Option(int argc, const char* const* argv, std::string_view name)
{
    // Stops one short of the end, since a name in last place has no value. The first match wins.
    for (int i = 1; i + 1 < argc; ++i) {
        std::string_view arg = argv[i];
        // One dash is dropped, so "--platform" and "-platform" compare alike.
        if (arg.starts_with("--"))
            arg.remove_prefix(1);
        if (arg.size() == name.size() + 1 && arg.front() == '-' && arg.substr(1) == name)
            return std::string(argv[i + 1]);
    }
    return std::nullopt;
}

// The plugin name may carry parameters after a colon.
bool IsX11(std::string_view platform) { return platform == "xcb" || platform.starts_with("xcb:"); }

bool X11ServerAnswers(const std::string& display)
{
    // A null name lets xcb take the display from DISPLAY itself.
    xcb_connection_t* connection = xcb_connect(display.empty() ? nullptr : display.c_str(),
                                               nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    // xcb_connect returns an object even on failure, and it must be released in both cases.
    xcb_disconnect(connection);
    return answers;
}

} // namespace

std::optional<std::string> UnopenableDisplay(int argc, const char* const* argv)
{
    // The option outranks the variable; an empty value from either counts as no choice.
    std::string platform = Option(argc, argv, "platform").value_or(Environment("QT_QPA_PLATFORM"));
    if (platform.empty()) {
        // Without a choice Qt tries Wayland first in a Wayland session.
        if (!Environment("WAYLAND_DISPLAY").empty()
            || Environment("XDG_SESSION_TYPE") == "wayland")
            return std::nullopt;
        platform = "xcb";
    }
    if (!IsX11(platform))
        return std::nullopt;
    const std::string display = Option(argc, argv, "display").value_or(Environment("DISPLAY"));
    if (X11ServerAnswers(display))
        return std::nullopt;
    if (display.empty())
        return "no display could be opened: DISPLAY is not set";
    return "no display could be opened: no X server answers on \"" + display + "\"";
}

} // namespace platform
