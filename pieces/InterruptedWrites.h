#pragma once

#include <juce_core/juce_core.h>

/** Finds what writes cut short by a kill left in the folders the player writes, and removes
    it at the next start, before anything reads them:

    - FileReplacement's temporary files (FileReplacement::temporaryPrefix) in the settings
      folder and its "account" folder, in every bookmark list's "Bookmarks" and "Contents",
      and in every piece folder of both libraries with its "Bookmarks" and "Contents";
    - partial document copies (PieceDocuments::partialCopyPrefix) in the resource folders
      of every piece of both libraries;
    - the stereo import's scratch folders (StereoImport::scratchPrefix) in the data
      folder's "temp";
    - a bookmark list import's scratch folders (listImportPrefix) beside the lists.

    Only plain files and folders of those names are removed, and no link is followed on the
    way. A write under way in this process would lose its file: settle runs once at start,
    before anything is written (the installer's own leftovers are settled by
    PackageInstaller::settleInterruptedInstallations). Any thread.
*/
class InterruptedWrites
{
public:
    /** Returns how many leftovers it removed. */
    static int settle();

    /** Begins the names of the folders in which a bookmark list import unpacks and stages
        a list (no list name begins with a dot). */
    static constexpr const char* listImportPrefix = ".import-";
};
