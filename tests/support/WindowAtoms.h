#pragma once

#include <dlfcn.h>

/** Makes the window-manager atoms that JUCE looks up without creating them, for tests
    that build a top-level window (an AlertWindow is one from its constructor) on a bare
    Xvfb, where no window manager made them. Call before anything opens JUCE's display;
    the connection stays open so that the server keeps the atoms. Does nothing without a
    display or libX11. */
inline void makeWindowAtoms()
{
    static const bool made = [] {
        void* x11 = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (x11 == nullptr)
            return false;
        using OpenDisplay = void* (*) (const char*);
        using InternAtom = unsigned long (*) (void*, const char*, int);
        using Flush = int (*) (void*);
        auto open = reinterpret_cast<OpenDisplay> (::dlsym (x11, "XOpenDisplay"));
        auto intern = reinterpret_cast<InternAtom> (::dlsym (x11, "XInternAtom"));
        auto flush = reinterpret_cast<Flush> (::dlsym (x11, "XFlush"));
        void* display = open != nullptr ? open (nullptr) : nullptr;
        if (display == nullptr || intern == nullptr || flush == nullptr)
            return false;
        for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                  "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
            intern (display, name, 0);
        flush (display);
        return true; // the display stays open for the life of the process
    }();
    (void) made;
}
