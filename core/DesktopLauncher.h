#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

/** Hands files and addresses to the desktop (xdg-open) and runs helper tools, always as a
    plain argument list: no shell ever sees a file name, so names from packages cannot
    change what runs. JUCE's own opener goes through /bin/sh and runs executable files,
    which is why it is not used for outside files. A started program inherits no file
    descriptor beyond 0, 1 and 2. Any thread; nothing waits.
*/
class DesktopLauncher
{
public:
    /** Opens a document with the user's default application; false, without starting
        anything, when DocumentCheck refuses it (callers that tell the user why ask
        DocumentCheck first). */
    static bool openFile (const juce::File& file);

    /** Shows an existing folder in the desktop's file manager. */
    static bool openFolder (const juce::File& folder);

    /** Opens an http or https address in the default browser. */
    static bool openAddress (const juce::String& address);

    /** Starts a program found on PATH with the arguments; false when it cannot start. */
    static bool spawnDetached (const std::vector<std::string>& argv);
};
