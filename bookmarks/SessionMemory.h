#pragma once

#include <juce_core/juce_core.h>

/** The player remembers where the user left it: at quit, the open piece and the player's
    state (position, loop, speed, mix) go into "lastSession.qntb" in the settings folder,
    as a bookmark document; the next start opens that piece again and applies the state,
    unless it was started to install a package or import a list. No current bookmark comes
    of it. A piece that has gone since, or a file that does not read, opens nothing. Message
    thread.
*/
class SessionMemory
{
public:
    /** Keeps the open piece and the player's state; with no piece open, forgets. */
    static bool save();
    /** Opens the remembered piece in the remembered state; false when there is none. */
    static bool restore();

    static juce::File file();
};
