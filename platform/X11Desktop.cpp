#include "platform/X11Desktop.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace platform {

namespace {

xcb_connection_t* Connection()
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t RootWindow(xcb_connection_t* connection)
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    return xcb_setup_roots_iterator(setup).data->root;
}

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

} // namespace

bool PointerButtonDown()
{
    xcb_connection_t* connection = Connection();
    if (!connection)
        return false;
    std::unique_ptr<xcb_query_pointer_reply_t, FreeDeleter> reply(xcb_query_pointer_reply(
        connection, xcb_query_pointer(connection, RootWindow(connection)), nullptr));
    if (!reply)
        return false;
    constexpr uint16_t buttons =
        XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3;
    return (reply->mask & buttons) != 0;
}

std::optional<QPoint> WindowScreenPosition(WId window)
{
    xcb_connection_t* connection = Connection();
    if (!connection || !window)
        return std::nullopt;
    std::unique_ptr<xcb_translate_coordinates_reply_t, FreeDeleter> reply(
        xcb_translate_coordinates_reply(
            connection,
            xcb_translate_coordinates(connection, xcb_window_t(window), RootWindow(connection),
                                      0, 0),
            nullptr));
    if (!reply)
        return std::nullopt;
    return QPoint(reply->dst_x, reply->dst_y);
}

} // namespace platform
