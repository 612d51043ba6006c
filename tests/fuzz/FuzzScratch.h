#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ftw.h>
#include <string>
#include <unistd.h>

/** Removes a tree by its raw names, following no link. juce::File::deleteRecursively lists
    folders with JUCE's iterator, which overruns its buffers on a name that is not
    well-formed UTF-8: a tree that a target filled with hostile names is removed here. */
inline void removeFuzzTree (const juce::File& folder)
{
    ::nftw (folder.getFullPathName().toRawUTF8(), [] (const char* path, const struct stat*, int, FTW*) { return ::remove (path); },
            16, FTW_DEPTH | FTW_PHYS);
}

/** A folder of the fuzz process's own for the files a target writes, removed at exit. It
    is in memory where the machine has a tmpfs: the targets that build folder trees run
    several times faster there than on a disk. */
inline const juce::File& fuzzScratchFolder()
{
    struct Scratch
    {
        juce::File folder;
        Scratch()
        {
            const auto base = ::access ("/dev/shm", W_OK) == 0 ? juce::String ("/dev/shm")
                                                               : juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName();
            std::string name = (base + "/quintara-fuzz-XXXXXX").toStdString();
            if (::mkdtemp (name.data()) == nullptr)
                std::abort(); // nowhere to write
            folder = juce::File (name);
        }
        ~Scratch() { removeFuzzTree (folder); }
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

/** Whether two blocks hold the same bytes. (MemoryBlock's own comparison hands an empty
    block's null data to memcmp.) */
inline bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return a.getSize() == b.getSize() && (a.isEmpty() || std::memcmp (a.getData(), b.getData(), a.getSize()) == 0);
}
