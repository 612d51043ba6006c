#include "localisation/KeyboardLayout.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
/** The X keycodes of the top row's 1 to 0 on PC keyboards. */
constexpr int firstTopRowKeycode = 10;

Display* keyboardDisplay()
{
    static Display* display = XOpenDisplay (nullptr);
    return display;
}
} // namespace

std::vector<KeyboardLayout::RowCharacters> KeyboardLayout::topRow()
{
    std::vector<RowCharacters> rows;
    auto* display = keyboardDisplay();
    if (display == nullptr)
        return rows;

    XkbStateRec state {};
    XkbGetState (display, XkbUseCoreKbd, &state);

    for (unsigned int shift : { 0u, (unsigned int) ShiftMask })
    {
        RowCharacters row {};
        for (int i = 0; i < 10; ++i)
        {
            // The lookup the window's key events go through, on a made-up press.
            XKeyEvent event {};
            event.type = KeyPress;
            event.display = display;
            event.keycode = (unsigned int) (firstTopRowKeycode + i);
            event.state = shift | ((unsigned int) state.group << 13);

            // The key code JUCE gives a press: the looked-up text read as UTF-8, or, when
            // that is a control character (Latin-1 text such as é is not UTF-8), the key's
            // symbol in the first group.
            char text[16] = {};
            KeySym symbol = NoSymbol;
            XLookupString (&event, text, (int) sizeof (text) - 1, &symbol, nullptr);
            auto code = (juce::juce_wchar) *juce::CharPointer_UTF8 (text);
            if (code < 0x20)
                code = (juce::juce_wchar) XkbKeycodeToKeysym (display, (KeyCode) event.keycode, 0, shift != 0 ? 1 : 0);
            row[(size_t) i] = code;
        }
        rows.push_back (row);
    }
    return rows;
}
