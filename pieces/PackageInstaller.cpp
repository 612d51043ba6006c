#include "pieces/PackageInstaller.h"

#include "core/FileReplacement.h"

#include "core/FolderListing.h"
#include "core/SafeArchive.h"
#include "core/SafeFolderCopy.h"
#include "core/SafePath.h"
#include "pieces/LibraryPaths.h"
#include "pieces/PieceDataManager.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cstdio>
#include <sys/stat.h>

namespace
{
juce::CriticalSection& installationLock()
{
    static juce::CriticalSection lock;
    return lock;
}

/** One installation at a time across processes too (the player and quintara-install): a
    lock on a file of the data folder, held while an installation runs or leftovers are
    settled, so that neither takes the other's scratch folder for a leftover. */
class ProcessLock
{
public:
    explicit ProcessLock (bool wait)
    {
        const auto folder = LibraryPaths::dataFolder();
        folder.createDirectory();
        const auto path = folder.getFullPathName() + "/.installing.lock";
        fd = ::open (path.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        held = fd >= 0 && ::flock (fd, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0;
    }
    ~ProcessLock()
    {
        if (fd >= 0)
            ::close (fd);
    }
    /** False when another process holds it (and the lock was not waited for), or when
        the lock file cannot be made (then nothing is settled, but installing goes on). */
    bool isHeld() const { return held; }

private:
    int fd = -1;
    bool held = false;
    JUCE_DECLARE_NON_COPYABLE (ProcessLock)
};

juce::String randomSuffix()
{
    return FileReplacement::randomTag();
}

/** A folder of this installation's own, removed when it goes. */
struct Scratch
{
    juce::File folder = LibraryPaths::dataFolder().getChildFile ("temp").getChildFile (PackageInstaller::scratchPrefix + randomSuffix());
    ~Scratch() { folder.deleteRecursively (false); }
};

enum class Kind
{
    missing,
    file,
    folder,
    other
};

/** What is at the path, without following a link on its last name. */
Kind kindOf (const juce::File& file, bool followLink = false)
{
    struct stat info {};
    const auto path = file.getFullPathName();
    if (path.isEmpty() || (followLink ? ::stat (path.toRawUTF8(), &info) : ::lstat (path.toRawUTF8(), &info)) != 0)
        return Kind::missing;
    if (S_ISREG (info.st_mode))
        return Kind::file;
    if (S_ISDIR (info.st_mode))
        return Kind::folder;
    return Kind::other;
}

bool exists (const juce::File& file)
{
    return kindOf (file) != Kind::missing;
}

/** rename(2): the same volume, no copy, no link followed. */
bool renameTo (const juce::File& from, const juce::File& to)
{
    return ::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}

/** The plain sub-folders of a folder (no links), by name. */
juce::StringArray plainSubFolders (const juce::File& folder)
{
    juce::StringArray names;
    if (kindOf (folder) != Kind::folder)
        return names;
    FolderListing::Options folders;
    folders.files = false;
    for (const auto& entry : FolderListing::list (folder, folders))
        names.add (entry.name);
    return names;
}
} // namespace

juce::File PackageInstaller::findPieceRoot (const juce::File& folder)
{
    if (PieceDataManager::hasMetadataFile (folder))
        return folder;
    FolderListing::Options folders;
    folders.files = false;
    for (const auto& entry : FolderListing::list (folder, folders))
        if (PieceDataManager::hasMetadataFile (entry.file))
            return entry.file;
    return {};
}

void PackageInstaller::carryUserData (const juce::File& oldPiece, const juce::File& newPiece)
{
    for (const char* part : { "Bookmarks", "Resources/User" })
    {
        const juce::File from (oldPiece.getFullPathName() + "/" + part);
        const juce::File to (newPiece.getFullPathName() + "/" + part);
        if (kindOf (from) != Kind::folder)
            continue;

        if (! exists (to))
        {
            to.getParentDirectory().createDirectory();
            if (renameTo (from, to))
                continue;
        }
        if (kindOf (to) != Kind::folder)
            continue;

        // Both have the folder: the user's entries go in, in place of the package's.
        FolderListing::Options everything;
        everything.links = everything.others = true;
        for (const auto& entry : FolderListing::list (from, everything))
        {
            const juce::File into (to.getFullPathName() + "/" + entry.name);
            if (exists (into))
                into.deleteRecursively (false);
            renameTo (entry.file, into);
        }
    }
}

int PackageInstaller::settleInterruptedInstallations()
{
    const juce::ScopedLock oneAtATime (installationLock());
    // Another process installing now owns what looks like a leftover: the next start settles it.
    const ProcessLock otherProcesses (false);
    if (! otherProcesses.isHeld())
        return 0;
    int settled = 0;

    const juce::File temp (LibraryPaths::dataFolder().getFullPathName() + "/temp");
    for (const auto& name : plainSubFolders (temp))
        if (name.startsWith (scratchPrefix))
            if (juce::File (temp.getFullPathName() + "/" + name).deleteRecursively (false))
                ++settled;

    for (const bool isUser : { false, true })
    {
        const auto library = LibraryPaths::libraryFolder (isUser);
        for (const auto& composer : plainSubFolders (library))
        {
            const juce::File composerFolder (library.getFullPathName() + "/" + composer);
            for (const auto& asideName : plainSubFolders (composerFolder))
            {
                if (! asideName.startsWith (replacePrefix))
                    continue;
                const juce::File aside (composerFolder.getFullPathName() + "/" + asideName);
                // A hidden piece directly in it was left by an older installer, which did not
                // record its name: it is left for the user to find.
                if (PieceDataManager::hasMetadataFile (aside))
                    continue;

                bool keepAside = false;
                for (const auto& pieceName : plainSubFolders (aside))
                {
                    const juce::File hidden (aside.getFullPathName() + "/" + pieceName);
                    const juce::File piece (composerFolder.getFullPathName() + "/" + pieceName);
                    if (! exists (piece))
                        keepAside = ! renameTo (hidden, piece) || keepAside; // what cannot come back stays hidden
                    else if (kindOf (piece) == Kind::folder)
                        carryUserData (hidden, piece);
                    else
                        keepAside = true;
                }
                if (! keepAside)
                {
                    aside.deleteRecursively (false);
                    ++settled;
                }
            }
        }
    }
    return settled;
}

PackageInstaller::Result PackageInstaller::install (const juce::File& package, const Options& options)
{
    const juce::ScopedLock oneAtATime (installationLock());
    const ProcessLock otherProcesses (true);
    Result result;
    auto fail = [&] (const char* title, const juce::String& detail) {
        result.ok = false;
        result.title = title;
        result.detail = detail;
        return result;
    };
    auto status = [&] (const juce::String& text) {
        if (options.status)
            options.status (text);
    };
    auto stopped = [&] { return options.shouldStop && options.shouldStop(); };

    // The path the user chose may be a link; what it leads to must be a plain file or folder.
    const auto kind = kindOf (package, true);
    if (kind == Kind::missing)
        return fail (corruptedTitle, "there is no package at " + package.getFullPathName());
    if (kind == Kind::other)
        return fail (corruptedTitle, package.getFullPathName() + " is not a plain file or folder");

    Scratch scratch;
    if (! scratch.folder.createDirectory())
        return fail (corruptedTitle, "the scratch folder " + scratch.folder.getFullPathName() + " cannot be made");
    const auto content = scratch.folder.getChildFile ("content");
    juce::File root;

    if (kind == Kind::file)
    {
        status ("Decompressing...");
        const auto unpacked = SafeArchive::extract (package, content, options.shouldStop);
        if (! unpacked)
            return fail (corruptedTitle, "the package cannot be unpacked: " + unpacked.failure);

        root = findPieceRoot (content);
        if (root == juce::File())
            return fail (corruptedTitle, "the package holds no piece (no \"QuinMeta.qntb\")");

        // A piece at the archive's top level is named after the package.
        if (root == content)
        {
            const auto named = SafePath::join (scratch.folder, package.getFileNameWithoutExtension() + LibraryPaths::pieceExtension);
            if (named == juce::File() || ! LibraryPaths::isSafeFolderName (named.getFileName()) || ! renameTo (content, named))
                return fail (corruptedTitle, "the package's name cannot name a piece folder");
            root = named;
        }
    }
    else
    {
        status ("Copying...");
        if (! LibraryPaths::isSafeFolderName (package.getFileName()) || ! content.createDirectory())
            return fail (corruptedTitle, "the folder's name cannot name a piece folder");
        root = SafePath::join (content, package.getFileName());
        if (root == juce::File())
            return fail (corruptedTitle, "the folder's name cannot name a piece folder");
        const auto copied = SafeFolderCopy::copy (package, root, options.shouldStop);
        if (! copied)
            return fail (corruptedTitle, "the piece folder cannot be copied: " + copied.failure);
    }

    if (stopped())
        return fail (corruptedTitle, "cancelled");

    status ("Extracting installation datas...");
    juce::String composer;
    bool isUserFile = false;
    if (! PieceDataManager::getInstance()->readInstallInfo (root, composer, isUserFile))
        return fail (importErrorTitle, "the piece's metadata file cannot be read");

    if (composer.isEmpty())
    {
        const auto parts = LibraryPaths::splitPieceName (root.getFileNameWithoutExtension());
        if (parts.composer.isEmpty())
            return fail (corruptedTitle, "the piece name \"" + root.getFileName() + "\" names no composer");
        composer = parts.composer;
    }

    // Whatever "IsUserFile" says: only the user's own stereo import writes the user library.
    constexpr bool intoUserLibrary = false;
    const auto composerFolder = LibraryPaths::composerFolder (intoUserLibrary, composer, true);
    if (composerFolder == juce::File() || ! LibraryPaths::isSafeFolderName (root.getFileName()))
        return fail (corruptedTitle, "the composer \"" + composer + "\" or the piece \"" + root.getFileName()
                                         + "\" cannot name a folder");

    const PieceId piece { intoUserLibrary, composer, root.getFileNameWithoutExtension() };
    const auto target = LibraryPaths::pieceFolder (piece);
    if (target == juce::File() || ! target.isAChildOf (LibraryPaths::libraryFolder (intoUserLibrary))
        || ! LibraryPaths::resolvesWhereItIsNamed (composerFolder, intoUserLibrary))
        return fail (corruptedTitle, "the piece would not be inside the library");

    const bool replacing = exists (target);
    if (replacing && options.confirmReplace && ! options.confirmReplace (piece))
    {
        result.kept = true;
        result.piece = piece;
        result.folder = target;
        return fail (keptTitle, "the installed piece " + LibraryPaths::displayName (piece) + " was kept");
    }

    if (stopped())
        return fail (corruptedTitle, "cancelled");

    // The teachers' documents: a leading dot hides a folder on Linux. Made before the piece
    // takes its place, so that a kill never leaves a placed piece without it.
    juce::File (root.getFullPathName() + "/Resources/.Teachers").createDirectory();

    status ("Cleaning...");
    // The installed piece steps aside, into a hidden folder that keeps its name, and comes
    // back if the new one cannot take its place.
    const juce::File aside (composerFolder.getFullPathName() + "/" + replacePrefix + randomSuffix());
    const juce::File hidden (aside.getFullPathName() + "/" + target.getFileName());
    if (replacing)
    {
        if (options.beforeReplacing)
            options.beforeReplacing (piece);
        if (! aside.createDirectory() || ! renameTo (target, hidden))
        {
            aside.deleteRecursively (false);
            return fail (corruptedTitle, "the installed piece cannot be replaced");
        }
    }

    bool placed = renameTo (root, target);
    // A library on another volume than its data folder (a link to another disk): the
    // scratch copy is copied over, with the same checks, instead of renamed.
    if (! placed && errno == EXDEV)
        placed = SafeFolderCopy::copy (root, target, options.shouldStop).ok;
    if (! placed || ! PieceDataManager::hasMetadataFile (target))
    {
        if (placed)
            target.deleteRecursively (false);
        // A piece that cannot come back stays hidden for settleInterruptedInstallations.
        if (replacing && renameTo (hidden, target))
            aside.deleteRecursively (false);
        return fail (corruptedTitle, "the piece cannot be written into " + composerFolder.getFullPathName());
    }

    if (replacing)
    {
        carryUserData (hidden, target);
        aside.deleteRecursively (false);
    }

    result.ok = true;
    result.piece = piece;
    result.folder = target;
    return result;
}
