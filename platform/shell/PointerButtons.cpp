#include "platform/shell/PointerButtons.h"

#include <QGuiApplication>

#ifdef PIKSELORA_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace platform {

namespace {
int& buttonOverride()
{
    static int state = -1;
    return state;
}

#ifdef PIKSELORA_HAVE_XCB
// A connection of our own to the display that Qt uses, opened on first use and kept for the run.
// Null when the display cannot be reached.
xcb_connection_t* displayConnection()
{
    static xcb_connection_t* connection = [] {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return static_cast<xcb_connection_t*>(nullptr);
        }
        std::atexit([] {
            if (xcb_connection_t* open = displayConnection()) xcb_disconnect(open);
        });
        return c;
    }();
    return connection;
}

// 1 down, 0 up, -1 when the server could not be asked.
int askX11()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return -1;
    xcb_connection_t* c = displayConnection();
    if (!c) return -1;
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(setup);
    if (!screen.rem) return -1;
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(c, xcb_query_pointer(c, screen.data->root), nullptr);
    if (!reply) return -1;
    const uint16_t buttons = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3 | XCB_BUTTON_MASK_4 |
                             XCB_BUTTON_MASK_5;
    const int down = (reply->mask & buttons) != 0 ? 1 : 0;
    std::free(reply);
    return down;
}
#endif
} // namespace

bool PointerButtons::anyDown()
{
    if (buttonOverride() >= 0) return buttonOverride() != 0;
#ifdef PIKSELORA_HAVE_XCB
    const int x11 = askX11();
    if (x11 >= 0) return x11 != 0;
#endif
    return QGuiApplication::mouseButtons() != Qt::NoButton;
}

void PointerButtons::setOverride(int state)
{
    buttonOverride() = state;
}

} // namespace platform
