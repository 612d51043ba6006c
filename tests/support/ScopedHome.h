#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

/** Points $HOME at a fresh temporary folder for the life of the object, so that the
    documents folder and everything below it are the test's own. */
class ScopedHome
{
public:
    ScopedHome()
    {
        if (const char* old = std::getenv ("HOME"))
            previous = old;
        ::setenv ("HOME", root.getFullPathName().toRawUTF8(), 1);
        root.createDirectory();
    }

    ~ScopedHome()
    {
        ::setenv ("HOME", previous.toRawUTF8(), 1);
        root.deleteRecursively();
    }

    const juce::File root = juce::File::createTempFile ("home");

private:
    juce::String previous;
};
