// Asks a window to close as a window manager does when the user closes it (title bar,
// task bar, Alt+F4): a WM_DELETE_WINDOW message. The end-to-end tests run without a
// window manager, so they send it themselves.
//
//     quintara-wm-close WINDOW-ID

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: quintara-wm-close WINDOW-ID\n");
        return 2;
    }
    char* end = nullptr;
    const auto window = (Window) std::strtoul (argv[1], &end, 0);
    if (end == argv[1] || *end != '\0' || window == 0)
    {
        std::fprintf (stderr, "quintara-wm-close: not a window id: %s\n", argv[1]);
        return 2;
    }

    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::fprintf (stderr, "quintara-wm-close: no display\n");
        return 1;
    }

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent (display, window, False, NoEventMask, &event);
    XSync (display, False);
    XCloseDisplay (display);
    return sent != 0 ? 0 : 1;
}
