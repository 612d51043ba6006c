#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

/** Points $XDG_CONFIG_HOME (and with it the settings folder) at a fresh temporary folder
    for the life of the object, and restores the previous value afterwards. */
class ScopedConfigHome
{
public:
    ScopedConfigHome() : ScopedConfigHome (juce::File::createTempFile ("config")) {}

    explicit ScopedConfigHome (const juce::File& folder) : root (folder)
    {
        if (const char* old = std::getenv ("XDG_CONFIG_HOME"))
            previous = old;
        ::setenv ("XDG_CONFIG_HOME", root.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedConfigHome()
    {
        if (previous.isEmpty())
            ::unsetenv ("XDG_CONFIG_HOME");
        else
            ::setenv ("XDG_CONFIG_HOME", previous.toRawUTF8(), 1);
        if (root.getFullPathName().startsWith (juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName()))
            root.deleteRecursively();
    }

    juce::File settings (const juce::String& name) const { return root.getChildFile ("Quintara").getChildFile (name); }

    const juce::File root;

private:
    juce::String previous;
};
