#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

/** Puts a program named "xdg-open" first on $PATH for the life of the object: it only
    writes the path it was given, one line per call, to a log, so a test sees what the
    desktop would have been asked to open without anything being opened. */
class RecordingOpener
{
public:
    RecordingOpener()
    {
        folder.createDirectory();
        const auto script = folder.getChildFile ("xdg-open");
        script.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log.getFullPathName() + "'\n", false, false, "\n");
        script.setExecutePermission (true);

        if (const char* old = std::getenv ("PATH"))
            previous = old;
        ::setenv ("PATH", (folder.getFullPathName() + ":" + previous).toRawUTF8(), 1);
    }

    ~RecordingOpener()
    {
        ::setenv ("PATH", previous.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    /** The paths handed over so far, waiting (up to 5 s) until there are at least count. */
    juce::StringArray opened (int count)
    {
        juce::StringArray lines;
        for (int i = 0; i < 500; ++i)
        {
            lines = juce::StringArray::fromLines (log.loadFileAsString().trimEnd());
            lines.removeEmptyStrings();
            if (lines.size() >= count)
                break;
            juce::Thread::sleep (10);
        }
        return lines;
    }

private:
    const juce::File folder = juce::File::createTempFile ("opener");
    const juce::File log = folder.getChildFile ("opened.log");
    juce::String previous;
};
