/*
 * Sends the window a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW over a connection of
 * its own to the named display, then flushes and closes that connection; returns false if the
 * display cannot be opened or XSendEvent reports failure.
 */
#include "client/X11Close.h"

#include <X11/Xlib.h>

namespace brix::testing {

bool requestWindowClose(const std::string& display, unsigned long window) {
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(connection, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(connection, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(connection, window, False, NoEventMask, &event) != 0;
    XFlush(connection);
    XCloseDisplay(connection);
    return sent;
}

}  // namespace brix::testing
