/*
 * Tells whether the X display offers a suitable OpenGL configuration, asking over a short-lived
 * connection of its own and keeping the first answer for the life of the process.
 */
#include "views/OpenGLAvailability.h"

// X11 and GLX only: their macros (None, Bool, Status) must not meet JUCE's headers.
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstdlib>

namespace
{
bool askDisplay()
{
    // Only the variable's presence counts, so setting it to 0 also turns OpenGL off.
    if (std::getenv ("QUINTARA_SOFTWARE_RENDERING") != nullptr)
        return false;

    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    bool available = false;
    int errorBase = 0, eventBase = 0;
    if (glXQueryExtension (display, &errorBase, &eventBase))
    {
        const int attributes[] = { GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DOUBLEBUFFER, True, GLX_RED_SIZE, 8,
                                   GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE, 8, None };
        int count = 0;
        if (GLXFBConfig* configs = glXChooseFBConfig (display, DefaultScreen (display), attributes, &count))
        {
            available = count > 0;
            // The caller owns the returned array, even when its count is zero.
            XFree (configs);
        }
    }

    XCloseDisplay (display);
    return available;
}
} // namespace

bool OpenGLAvailability::isAvailable()
{
    static const bool available = askDisplay();
    return available;
}
