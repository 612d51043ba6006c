#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** Lists a folder whose names came from outside (a library that packages filled, a
    piece's documents, a bookmark list), instead of juce::RangedDirectoryIterator.

    JUCE's iterator makes a string of every name it reads without a strict UTF-8 check and
    copies it at once, so a name with overlong UTF-8 in it overflows a buffer before the
    caller can refuse it. Here each name is checked with StrictUtf8 first, straight from
    readdir's bytes; names that fail are skipped. Links are reported as links and are
    never followed to find out what they are. Entries come sorted by name. Any thread.
*/
class FolderListing
{
public:
    enum class Kind
    {
        file,   ///< a regular file
        folder,
        link,   ///< a symbolic link, wherever it leads
        other   ///< a pipe, a device or a socket
    };

    struct Entry
    {
        juce::File file;
        juce::String name;
        Kind kind = Kind::other;
    };

    struct Options
    {
        bool files = true;
        bool folders = true;
        bool links = false;      ///< include links (as Kind::link)
        bool others = false;     ///< include pipes, devices and sockets (as Kind::other)
        bool hidden = true;      ///< include names that begin with '.'
        juce::StringArray suffixes; ///< only names that end with one of these, ignoring case (".qnt")
    };

    /** The entries; skippedNames, when given, counts the names that were not UTF-8. */
    static std::vector<Entry> list (const juce::File& folder, const Options& options, int* skippedNames = nullptr);
    static std::vector<Entry> list (const juce::File& folder) { return list (folder, Options()); }

    /** Just the files, for the common case. */
    static juce::Array<juce::File> files (const juce::File& folder, const Options& options);
};
