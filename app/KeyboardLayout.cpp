/*
 * Asks the X server which characters the ten top-row digit keys type in the active layout, by
 * looking up made-up key presses. The result holds an unshifted row, then a shifted one, or is
 * empty when no display can be opened.
 */
#include "app/KeyboardLayout.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
/** The X keycodes of the top row's 1 to 0 on PC keyboards. */
constexpr int firstTopRowKeycode = 10;

Display* keyboardDisplay()
{
    // Opened once and kept for the life of the process; a failed attempt is kept too and not
    // repeated.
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

    // The active layout group is read on every call, so a layout switch shows in the next result.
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
            // Bits 13 and 14 of an event's state carry the XKB group: group 1 gives 0x2000. Lock
            // modifiers are left out, so Caps Lock does not alter the rows.
            event.state = shift | ((unsigned int) state.group << 13);

            char utf8[16] = {};
            KeySym symbol = NoSymbol;
            const int length = XLookupString (&event, utf8, (int) sizeof (utf8) - 1, &symbol, nullptr);
            // A key that gives no text, such as a dead key, is stored as 0.
            row[(size_t) i] = length > 0 ? juce::String::fromUTF8 (utf8, length)[0] : 0;
        }
        rows.push_back (row);
    }
    return rows;
}
