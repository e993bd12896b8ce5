/*
 * Talks to the X server over the connection Qt already has open, so requests made here and by Qt
 * share one ordered stream. The queries wait for a server reply, while moves and shapes are sent
 * and flushed without waiting for a result. A window-manager move goes through Atom, then
 * WindowManagerSupports, then SendMoveResize; cancelling one uses the same message with another
 * direction. The last two functions only decode events handed to them and need no connection.
 */
#include "platform/X11Desktop.h"

#include <QGuiApplication>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace platform {

namespace {

// Null before the application object exists and when Qt runs on another platform than X11; the
// callers test for it before any request.
xcb_connection_t* Connection()
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Takes the root of the first screen in the connection's setup; the connection must not be null.
xcb_window_t RootWindow(xcb_connection_t* connection)
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    return xcb_setup_roots_iterator(setup).data->root;
}

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// The 0 asks the server to create a name it does not know, so a valid atom says nothing about
// whether the window manager supports the feature. That is why StartWindowManagerMove also looks
// in the supported list.
xcb_atom_t Atom(xcb_connection_t* connection, std::string_view name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, FreeDeleter> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.data()),
        nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Whether the window manager lists the atom in the root window's _NET_SUPPORTED.
bool WindowManagerSupports(xcb_connection_t* connection, xcb_atom_t feature)
{
    const xcb_atom_t supported = Atom(connection, "_NET_SUPPORTED");
    if (!supported)
        return false;
    // The request counts its length in 32-bit units, so this is a number of atoms, not of bytes;
    // entries beyond it would not be seen.
    constexpr uint32_t maxAtoms = 4096;
    std::unique_ptr<xcb_get_property_reply_t, FreeDeleter> reply(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, RootWindow(connection), supported, XCB_ATOM_ATOM, 0,
                         maxAtoms),
        nullptr));
    // An unset property comes back as a reply with format 0, so a missing list ends here as well.
    if (!reply || reply->format != 32)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 40 bytes are 10 atoms.
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    return std::find(atoms, atoms + count, feature) != atoms + count;
}

// data: x_root, y_root, direction; the button is the left one, the source an application.
void SendMoveResize(xcb_connection_t* connection, WId window, xcb_atom_t moveResize,
                    std::array<uint32_t, 3> data)
{
    xcb_client_message_event_t message { };
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window);
    message.type = moveResize;
    message.data.data32[0] = data[0];
    message.data.data32[1] = data[1];
    message.data.data32[2] = data[2];
    message.data.data32[3] = XCB_BUTTON_INDEX_1;
    message.data.data32[4] = 1;
    // Goes to the root window, where the window manager listens with these masks; the window to be
    // moved is named inside the message instead.
    xcb_send_event(connection, 0, RootWindow(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    // xcb buffers requests, so without the flush the message could sit in the client until
    // something else sends it.
    xcb_flush(connection);
}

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
    // The mask also carries modifier keys and the wheel's buttons, which must not count. Shift
    // with the left button gives 0x101, and 0x101 & 0x700 is 0x100, so true; Shift alone gives
    // 0x001 and so false.
    constexpr uint16_t buttons =
        XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3;
    return (reply->mask & buttons) != 0;
}

std::optional<QPoint> WindowScreenPosition(WId window)
{
    xcb_connection_t* connection = Connection();
    if (!connection || !window)
        return std::nullopt;
    // Translates the window's own corner (0, 0) to root coordinates, which holds even when the
    // window manager has put the window inside a frame.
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

bool StartWindowManagerMove(WId window, QPoint pressedAt)
{
    xcb_connection_t* connection = Connection();
    if (!connection || !window)
        return false;
    const xcb_atom_t moveResize = Atom(connection, "_NET_WM_MOVERESIZE");
    if (!moveResize || !WindowManagerSupports(connection, moveResize))
        return false;
    // The window manager cannot take the pointer while this client holds it.
    xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
    constexpr uint32_t moveResizeMove = 8;
    SendMoveResize(connection, window, moveResize,
                   { uint32_t(pressedAt.x()), uint32_t(pressedAt.y()), moveResizeMove });
    // True means that the request was sent; whether the window manager acts on it is not known
    // here.
    return true;
}

bool SetWindowShape(WId window, const std::vector<QRect>& deviceRects)
{
    xcb_connection_t* connection = Connection();
    if (!connection || !window)
        return false;
    std::vector<xcb_rectangle_t> rects;
    rects.reserve(deviceRects.size());
    // Empty rectangles are dropped before their sizes become unsigned, where a negative width
    // would turn into a huge one. If none remain, the shape is empty: the window shows nothing and
    // takes no mouse input.
    for (const QRect& r : deviceRects)
        if (!r.isEmpty())
            rects.push_back({ int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()),
                              uint16_t(r.height()) });
    // SET replaces the earlier shape instead of adding to it, and UNSORTED lets the rectangles
    // come in any order.
    for (const xcb_shape_kind_t kind : { XCB_SHAPE_SK_BOUNDING, XCB_SHAPE_SK_INPUT })
        xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED,
                             xcb_window_t(window), 0, 0, uint32_t(rects.size()), rects.data());
    xcb_flush(connection);
    return true;
}

void CancelWindowManagerMove(WId window)
{
    xcb_connection_t* connection = Connection();
    if (!connection || !window)
        return;
    const xcb_atom_t moveResize = Atom(connection, "_NET_WM_MOVERESIZE");
    if (!moveResize)
        return;
    // A cancel has no use for a position, hence the two zeros before it.
    constexpr uint32_t moveResizeCancel = 11;
    SendMoveResize(connection, window, moveResize, { 0, 0, moveResizeCancel });
}

WId DestroyedWindow(const QByteArray& eventType, const void* message)
{
    // The type decides what message points to, so it must be checked before the cast.
    if (eventType != "xcb_generic_event_t")
        return 0;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client and is masked off: 0x91 & 0x7f is 17, a
    // destroy notice like the server's own.
    if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY)
        return 0;
    return WId(reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window);
}

bool IsWindowDestroyedEvent(const QByteArray& eventType, const void* message, WId window)
{
    // DestroyedWindow returns 0 for other events, so without the first test a window of 0 would
    // match every one of them.
    return window && DestroyedWindow(eventType, message) == window;
}

} // namespace platform
