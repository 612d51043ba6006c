#pragma once

/** Whether the X display can give the views window an OpenGL context. Attaching a
    context where there is none leaves the window blank, so the views window asks first
    and paints with the normal renderer when the answer is no. Message thread. */
class OpenGLAvailability
{
public:
    /** True when the display has GLX with a double-buffered RGBA configuration, and
        QUINTARA_SOFTWARE_RENDERING is not set. Asked once; the answer is kept. */
    static bool isAvailable();
};
