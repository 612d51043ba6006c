/*
 * Sweeps the player's folders for temporary names and deletes what matches. Each place is reached
 * by listing plain folders level by level and comparing names, instead of building the deeper
 * paths directly, which is what keeps linked folders out of the sweep. The helpers return the
 * number of successful deletions, and settle adds them up.
 */
#include "pieces/InterruptedWrites.h"

#include "core/FileReplacement.h"
#include "core/FolderListing.h"
#include "localisation/SettingsFiles.h"
#include "pieces/GlobalPieceLoader.h"
#include "pieces/LibraryPaths.h"
#include "pieces/PieceDocuments.h"
#include "pieces/StereoImport.h"

namespace
{
/** The plain sub-folders of a folder (no links), optionally only those with a suffix. */
std::vector<FolderListing::Entry> plainFolders (const juce::File& folder, const char* suffix = nullptr)
{
    FolderListing::Options folders;
    folders.files = false;
    if (suffix != nullptr)
        folders.suffixes = { suffix };
    return FolderListing::list (folder, folders);
}

/** Removes the plain files of a folder whose names begin with prefix. */
int removeFiles (const juce::File& folder, const juce::String& prefix)
{
    FolderListing::Options files;
    files.folders = false;
    int removed = 0;
    // Only a deletion that succeeds is counted; a file that cannot be removed is passed over and
    // met again at the next start.
    for (const auto& entry : FolderListing::list (folder, files))
        if (entry.name.startsWith (prefix) && entry.file.deleteFile())
            ++removed;
    return removed;
}

/** FileReplacement's temporary files in a folder and in those of its plain sub-folders
    that are named. */
int removeReplacements (const juce::File& folder, std::initializer_list<const char*> subFolders)
{
    // The folder itself is swept first, then one level down, and only in sub-folders whose names
    // match exactly.
    int removed = removeFiles (folder, FileReplacement::temporaryPrefix);
    for (const auto& entry : plainFolders (folder))
        for (const auto* name : subFolders)
            if (entry.name == name)
                removed += removeFiles (entry.file, FileReplacement::temporaryPrefix);
    return removed;
}
} // namespace

int InterruptedWrites::settle()
{
    int removed = 0;

    // Put together by hand so that looking for leftovers does not create "temp". A scratch folder
    // counts as one, whatever it holds.
    const juce::File temp (LibraryPaths::dataFolder().getFullPathName() + "/temp");
    for (const auto& entry : plainFolders (temp))
        if (entry.name.startsWith (StereoImport::scratchPrefix) && entry.file.deleteRecursively (false))
            ++removed;

    removed += removeReplacements (SettingsFiles::folder(), { "account" });
    // Scratch folders go as a whole before the finished lists are searched for single files.
    for (const auto& entry : plainFolders (LibraryPaths::bookmarkListsFolder()))
        if (entry.name.startsWith (listImportPrefix) && entry.file.deleteRecursively (false))
            ++removed;
    for (const auto& list : plainFolders (LibraryPaths::bookmarkListsFolder(), ".qntl"))
        removed += removeReplacements (list.file, { "Bookmarks", "Contents" });

    for (const bool isUser : { false, true })
        for (const auto& composer : plainFolders (LibraryPaths::libraryFolder (isUser)))
            for (const auto& piece : plainFolders (composer.file, LibraryPaths::pieceExtension))
            {
                removed += removeReplacements (piece.file, { "Bookmarks", "Contents" });
                const juce::File resources (piece.file.getFullPathName() + "/Resources");
                // The names are compared with the listing because resourceFolder serves only the
                // open piece and would create folders that are missing.
                for (const auto kind : { GlobalPieceLoader::score, GlobalPieceLoader::nativeExtra, GlobalPieceLoader::teachers,
                                         GlobalPieceLoader::user })
                    for (const auto& folder : plainFolders (resources))
                        if (folder.name == GlobalPieceLoader::resourceFolderName (kind))
                            removed += removeFiles (folder.file, PieceDocuments::partialCopyPrefix);
            }
    return removed;
}
