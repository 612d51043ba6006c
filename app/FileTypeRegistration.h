#pragma once

#include <juce_core/juce_core.h>

/** Registers Quintara's two file types for the current user, in the XDG form: a desktop
    entry that opens a file with the running executable, and a shared-mime-info package
    for ".qnt" ("Quintara audio file") and ".qntl" ("Quintara play list").

    The files are written only when their content changed; the desktop and MIME databases
    are then refreshed in the background when their tools are installed. Failures are not
    reported. Message thread.
*/
class FileTypeRegistration
{
public:
    /** dataHome: $XDG_DATA_HOME, or ~/.local/share. */
    static juce::File userDataHome();

    /** Writes the entries under dataHome for executable; returns true when they were
        already up to date or were written. */
    static bool registerFileTypes (const juce::File& executable, const juce::File& dataHome,
                                   bool refreshDatabases = true);

    static juce::String desktopEntryText (const juce::File& executable);
    static juce::String mimePackageText();

    /** The executable's path as one argument of a desktop entry's Exec key: quoted, with
        the characters that the desktop entry format reserves escaped. */
    static juce::String quoteExecArgument (const juce::String& path);

    static constexpr const char* packageMimeType = "application/x-quintara-package";
    static constexpr const char* listMimeType = "application/x-quintara-playlist";
};
