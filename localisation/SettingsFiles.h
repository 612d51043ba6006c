#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The small per-user files in the settings folder: "settings.xml", "appDatas.xml" and
    "store.xml". They are read through SafeXml like any outside file: a hand-edited or
    damaged file is refused as a whole and counts as unreadable. No GUI; any thread.
*/
class SettingsFiles
{
public:
    /** The per-user application-data folder joined with "Quintara" ($XDG_CONFIG_HOME, or
        ~/.config, on Linux). */
    static juce::File folder();

    /** The named file in folder(), with the folder and an empty file created when missing. */
    static juce::File file (const juce::String& name);

    /** The integer "value" of the root's first child named tag (0 when that child or its
        value is missing); none when the file is missing, empty, refused or not XML. The
        root's own name plays no part. */
    static std::optional<int> readValue (const juce::File& file, const juce::String& tag);

    /** Writes ROOT with one child TAG whose "value" is the number, over the file in one step
        (FileReplacement); false when it could not be written whole. */
    static bool writeValue (const juce::File& file, const juce::String& rootTag, const juce::String& tag, int value);
};
