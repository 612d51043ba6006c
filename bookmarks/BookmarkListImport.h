#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Copies a bookmark list from a folder or an exported archive into the lists folder,
    taking only what a list is made of: "Contents/PkgInfo" and the ".qntb" files of its
    "Bookmarks" folder. A list comes from other people, so everything below the folder it
    is read from is taken as hostile:

    - no symbolic link below that folder is followed, and only regular files are opened
      (a pipe or a device in a file's place is never opened, so nothing can block);
    - at most maxBookmarks bookmark files of at most maxBookmarkBytes each, and a marker
      of at most maxMarkerBytes; a bookmark that SafeXml does not read as a bookmark is
      left out;
    - every name is joined through SafePath, and the volume must have room for what is
      written.

    An archive is unpacked through SafeArchive into a hidden scratch folder first, and the
    list's files are then taken from it. What is taken is written into a hidden staging
    folder and moved into place at the end, with the user's usual file mode: a failed or
    cancelled import leaves no list behind, and a list that exists keeps its files and
    gains only those it lacks. Any thread (the player runs it on a worker).
*/
class BookmarkListImport
{
public:
    static constexpr int maxBookmarks = 10000;
    /** Entries of a "Bookmarks" folder looked at before the folder is given up on. */
    static constexpr int maxFolderEntries = 4 * maxBookmarks;
    static constexpr size_t maxBookmarkBytes = 1 << 20;
    static constexpr size_t maxMarkerBytes = 1024;
    static constexpr juce::int64 freeSpaceMargin = (juce::int64) 16 << 20;

    /** One file of a list: its path inside the list folder ('/'-separated) and its size
        in bytes when it was listed. */
    struct Entry
    {
        juce::String path;
        juce::int64 size = 0;
    };

    /** The files of the list folder that make the list, sorted by path: its marker and
        its bookmark files (hidden ones left out), each a regular file within its limit,
        found without following a link. Returns why the folder cannot be a list (it cannot
        be read, or holds too many bookmarks), or empty. */
    static juce::String listFiles (const juce::File& listFolder, juce::Array<Entry>& entries);

    /** Reads one file listed by listFiles as it is now: no link on its path below the
        folder is followed, and it must still be a regular file of at most maxBytes. */
    static bool readFile (const juce::File& listFolder, const juce::String& path, size_t maxBytes, juce::MemoryBlock& data);

    struct Outcome
    {
        /** Why nothing was imported; empty on success. */
        juce::String failure;
        /** Bookmark files written into the list (those it already had are not counted). */
        int bookmarksAdded = 0;
    };

    /** Imports source (a list folder, or an archive exported from one) as the list folder
        destination, whose name the caller has checked. shouldStop is polled between
        files; stopping leaves nothing behind. */
    static Outcome run (const juce::File& source, const juce::File& destination,
                        const std::function<bool()>& shouldStop = {});
};
