#pragma once

#include <juce_core/juce_core.h>

#include <fstream>

/** A folder of the fuzz process's own for the files a target writes, removed at exit. */
inline const juce::File& fuzzScratchFolder()
{
    struct Scratch
    {
        juce::File folder = juce::File::createTempFile ("fuzz");
        Scratch() { folder.createDirectory(); }
        ~Scratch() { folder.deleteRecursively(); }
    };
    static Scratch scratch;
    return scratch.folder;
}

/** Writes the input as the whole file; an empty input gives an empty file (JUCE's
    replaceWithData would delete it). */
inline void writeFuzzInput (const juce::File& file, const std::uint8_t* data, std::size_t size)
{
    std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (data), (std::streamsize) size);
}
