#include "x_windows.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace tv::test::x {
namespace {

struct Connection {
    Connection() : xcb(xcb_connect(nullptr, nullptr)) {}
    ~Connection() { xcb_disconnect(xcb); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    xcb_atom_t atom(const char* name) const
    {
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(xcb, xcb_intern_atom(xcb, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                                  nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    xcb_connection_t* xcb;
};

template <typename Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

} // namespace

void pressCloseBox(std::uint32_t window)
{
    const Connection connection;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = connection.atom("WM_PROTOCOLS");
    event.data.data32[0] = connection.atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection.xcb, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(connection.xcb);
}

std::vector<std::uint32_t> shownWindowsOf(pid_t pid)
{
    const Connection connection;
    std::vector<std::uint32_t> shown;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection.xcb)).data;
    if (!screen)
        return shown;
    const xcb_atom_t pidAtom = connection.atom("_NET_WM_PID");
    const Owned<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection.xcb, xcb_query_tree(connection.xcb, screen->root), nullptr), &std::free);
    if (!tree)
        return shown;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const Owned<xcb_get_property_reply_t> property(
            xcb_get_property_reply(connection.xcb,
                                   xcb_get_property(connection.xcb, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1),
                                   nullptr),
            &std::free);
        if (!property || xcb_get_property_value_length(property.get()) != 4 ||
            *static_cast<const std::uint32_t*>(xcb_get_property_value(property.get())) != static_cast<std::uint32_t>(pid))
            continue;
        const Owned<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection.xcb, xcb_get_window_attributes(connection.xcb, children[i]),
                                            nullptr),
            &std::free);
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
            shown.push_back(children[i]);
    }
    return shown;
}

} // namespace tv::test::x
