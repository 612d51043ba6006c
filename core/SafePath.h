#pragma once

#include <juce_core/juce_core.h>

/** The one way a name that came from outside or from the user (an archive entry, a list
    or bookmark name, a composer or piece name, a recording's name, a document, a store
    id) is joined to a folder.

    juce::File::getChildFile reads a leading "~" as the home folder and ".." as the
    parent, so it must never see such a name. join refuses, with a reason, a name that:

    - is empty, or is not well-formed UTF-8 (StrictUtf8);
    - is absolute, or begins with "~" (or has a component that does, which a later join
      of that component alone would read as the home folder);
    - has an empty, "." or ".." component, or, for Depth::singleName, more than one;
    - holds a backslash or a control character (U+0000 to U+001F, U+007F);
    - has a component over maxComponentBytes, or is over maxNameBytes in all;
    - resolves outside the folder: the joined path, with every symbolic link on the part
      of it that exists resolved, must still lie inside the folder's own resolved path.

    Any thread; it reads the file system only to resolve links.
*/
class SafePath
{
public:
    enum class Depth
    {
        singleName,   ///< one folder or file name, no '/'
        relativePath  ///< names separated by '/', as in an archive
    };

    static constexpr int maxComponentBytes = 255;
    static constexpr int maxNameBytes = 4096;

    /** folder joined with name, or an invalid juce::File (and why, when asked) when the
        name is refused. */
    static juce::File join (const juce::File& folder, const juce::String& name,
                            Depth depth = Depth::singleName, juce::String* why = nullptr);

    /** As join, but the last name may itself be a link that leads anywhere: only the
        folders on the way must stay inside. For a caller that removes or inspects the
        entry without following it (lstat, unlink); never for one that writes through it. */
    static juce::File joinEntry (const juce::File& folder, const juce::String& name,
                                 Depth depth = Depth::singleName, juce::String* why = nullptr);

    /** Why the name may not be joined to any folder, or empty when its text is fine (the
        links on the way are checked by join only). */
    static juce::String checkName (const juce::String& name, Depth depth = Depth::singleName);

    /** True when inner is outer or lies inside it, after every link that exists on either
        path is resolved. */
    static bool staysInside (const juce::File& outer, const juce::File& inner);
};
