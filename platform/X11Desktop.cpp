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

void CancelWindowManagerMove(WId window)
{
    xcb_connection_t* connection = Connection();
    if (!connection || !window)
        return;
    static constexpr char name[] = "_NET_WM_MOVERESIZE";
    std::unique_ptr<xcb_intern_atom_reply_t, FreeDeleter> atom(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr));
    if (!atom)
        return;
    constexpr uint32_t moveResizeCancel = 11;
    xcb_client_message_event_t message { };
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window);
    message.type = atom->atom;
    message.data.data32[2] = moveResizeCancel;
    message.data.data32[3] = XCB_BUTTON_INDEX_1;
    message.data.data32[4] = 1; // sent by an application
    xcb_send_event(connection, 0, RootWindow(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

bool IsWindowDestroyedEvent(const QByteArray& eventType, const void* message, WId window)
{
    if (!window || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY)
        return false;
    return reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window
        == xcb_window_t(window);
}

} // namespace platform
