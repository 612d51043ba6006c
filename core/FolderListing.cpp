/*
 * Turns the raw names that readdir gives into entries with a kind. A name goes through the cheap
 * tests on its bytes first, then the UTF-8 check, then the suffix filter, and only what is left
 * costs an lstat. files() runs on top of list() and keeps the paths in the same order. A folder
 * that cannot be opened looks the same to the caller as an empty one.
 */
#include "core/FolderListing.h"

#include "core/StrictUtf8.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

std::vector<FolderListing::Entry> FolderListing::list (const juce::File& folder, const Options& options, int* skippedNames)
{
    std::vector<Entry> entries;
    if (skippedNames != nullptr)
        *skippedNames = 0;
    const auto path = folder.getFullPathName();
    if (path.isEmpty())
        return entries;

    DIR* dir = ::opendir (path.toRawUTF8());
    if (dir == nullptr)
        return entries;

    while (const auto* found = ::readdir (dir))
    {
        const char* raw = found->d_name;
        if (std::strcmp (raw, ".") == 0 || std::strcmp (raw, "..") == 0)
            continue;
        if (! options.hidden && raw[0] == '.')
            continue;

        // Names dropped above as hidden are not counted, even when they are not UTF-8.
        juce::String name;
        if (! StrictUtf8::toString (raw, std::strlen (raw), name))
        {
            if (skippedNames != nullptr)
                ++*skippedNames;
            continue;
        }
        if (! options.suffixes.isEmpty()
            && std::none_of (options.suffixes.begin(), options.suffixes.end(),
                             [&name] (const juce::String& suffix) { return name.endsWithIgnoreCase (suffix); }))
            continue;

        const auto full = path + "/" + name;
        struct stat info;
        // An entry that was removed after readdir saw it fails here and is left out, without being
        // counted as skipped.
        if (::lstat (full.toRawUTF8(), &info) != 0)
            continue;

        Kind kind = Kind::other;
        if (S_ISREG (info.st_mode))
            kind = Kind::file;
        else if (S_ISDIR (info.st_mode))
            kind = Kind::folder;
        else if (S_ISLNK (info.st_mode))
            kind = Kind::link;

        const bool wanted = (kind == Kind::file && options.files) || (kind == Kind::folder && options.folders)
                            || (kind == Kind::link && options.links) || (kind == Kind::other && options.others);
        if (wanted)
            entries.push_back ({ juce::File (full), name, kind });
    }
    ::closedir (dir);

    // readdir promises no order, so sorting makes the result the same from run to run.
    std::sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

juce::Array<juce::File> FolderListing::files (const juce::File& folder, const Options& options)
{
    juce::Array<juce::File> result;
    auto onlyFiles = options;
    onlyFiles.folders = false;
    for (const auto& entry : list (folder, onlyFiles))
        result.add (entry.file);
    return result;
}
