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
#include <utility>
#include <vector>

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

namespace
{
/** The user's own data in a piece folder: what a replacement carries into the new piece. */
constexpr const char* userDataParts[] = { "Bookmarks", "Resources/User" };

/** How a carry of the user's data ended. */
enum class Carry
{
    moved,  ///< all of it is in the new piece
    undone, ///< a move failed, and what had moved is back in the old piece
    stuck   ///< a move failed, and some of what had moved could not go back
};

juce::File inside (const juce::File& piece, const juce::String& part)
{
    return juce::File (piece.getFullPathName() + "/" + part);
}

/** Moves a folder of the user's into the new piece; when the new piece has it too, the
    user's entries go into it one by one, in place of the package's of the same name. Each
    move made is recorded, for undoing. False when something cannot move: a file where the
    folder belongs, a failed rename, a name that is not UTF-8 (which cannot be named to
    move it, and would be lost with the old piece). */
bool carryFolder (const juce::File& from, const juce::File& to, std::vector<std::pair<juce::File, juce::File>>& moved)
{
    auto move = [&] (const juce::File& source, const juce::File& destination) {
        if (! renameTo (source, destination))
            return false;
        moved.emplace_back (source, destination);
        return true;
    };

    if (! exists (to))
    {
        const auto parent = to.getParentDirectory();
        parent.createDirectory();
        return kindOf (parent) == Kind::folder && move (from, to);
    }
    if (kindOf (to) != Kind::folder)
        return false;

    FolderListing::Options everything;
    everything.links = everything.others = true;
    int notText = 0;
    const auto entries = FolderListing::list (from, everything, &notText);
    if (notText > 0)
        return false;
    for (const auto& entry : entries)
    {
        const auto into = inside (to, entry.name);
        if (exists (into))
            into.deleteRecursively (false);
        if (! move (entry.file, into))
            return false;
    }
    return true;
}

Carry carry (const juce::File& oldPiece, const juce::File& newPiece)
{
    std::vector<std::pair<juce::File, juce::File>> moved;
    for (const char* part : userDataParts)
    {
        const auto from = inside (oldPiece, part);
        if (kindOf (from) != Kind::folder)
            continue;
        if (! carryFolder (from, inside (newPiece, part), moved))
        {
            bool allBack = true;
            for (auto it = moved.rbegin(); it != moved.rend(); ++it)
                allBack = renameTo (it->second, it->first) && allBack;
            return allBack ? Carry::undone : Carry::stuck;
        }
    }
    return Carry::moved;
}

/** The new piece goes and the hidden one takes its place again. */
bool restoreReplaced (const juce::File& hidden, const juce::File& piece)
{
    piece.deleteRecursively (false);
    return ! exists (piece) && renameTo (hidden, piece);
}

/** Before a new piece that a killed installation placed is given up: whatever of the
    user's data that installation had already moved into it goes back into the hidden
    piece. What the hidden piece still has stays as it is; what it lacks comes back from
    the new piece, which cannot tell the user's entries from the package's, so a package's
    own bookmarks may come back with them. False when something could not go back. */
bool takeBackUserData (const juce::File& newPiece, const juce::File& hidden)
{
    for (const char* part : userDataParts)
    {
        const auto from = inside (newPiece, part);
        const auto to = inside (hidden, part);
        if (kindOf (from) != Kind::folder)
            continue;
        if (! exists (to))
        {
            const auto parent = to.getParentDirectory();
            parent.createDirectory();
            if (kindOf (parent) != Kind::folder || ! renameTo (from, to))
                return false;
            continue;
        }
        if (kindOf (to) != Kind::folder)
            return false;
        FolderListing::Options everything;
        everything.links = everything.others = true;
        int notText = 0;
        for (const auto& entry : FolderListing::list (from, everything, &notText))
        {
            const auto into = inside (to, entry.name);
            if (! exists (into) && ! renameTo (entry.file, into))
                return false;
        }
        if (notText > 0)
            return false;
    }
    return true;
}

/** The first of the names where a piece keeps the user's data ("Bookmarks", "Resources",
    "Resources/User") that the piece holds as something else than a folder; empty when
    there is none. Such a piece has no place for the user's data. */
juce::String userDataClash (const juce::File& piece)
{
    for (const char* name : { "Bookmarks", "Resources", "Resources/User" })
    {
        const auto kind = kindOf (inside (piece, name));
        if (kind != Kind::missing && kind != Kind::folder)
            return name;
    }
    return {};
}
} // namespace

bool PackageInstaller::carryUserData (const juce::File& oldPiece, const juce::File& newPiece)
{
    return carry (oldPiece, newPiece) == Carry::moved;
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
                    // What cannot come back, or cannot give the user's data to the new piece, stays hidden.
                    if (! exists (piece))
                        keepAside = ! renameTo (hidden, piece) || keepAside;
                    else if (kindOf (piece) != Kind::folder)
                        keepAside = true;
                    else if (const auto carried = carry (hidden, piece); carried == Carry::stuck)
                        keepAside = true;
                    else if (carried == Carry::undone)
                        // The new piece has no place for the user's data: the hidden piece comes back.
                        keepAside = ! (takeBackUserData (piece, hidden) && restoreReplaced (hidden, piece)) || keepAside;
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

    // The user's bookmarks and documents of an installed piece go into these folders of the
    // new one: a package that holds something else there is refused before anything is replaced.
    if (const auto clash = userDataClash (root); clash.isNotEmpty())
        return fail (corruptedTitle, "the package holds \"" + clash + "\" as a file, where a piece keeps the user's "
                                         + (clash == "Bookmarks" ? "bookmarks" : "documents") + " in a folder");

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
        const auto carried = carry (hidden, target);
        if (carried != Carry::moved)
        {
            // The user's data stays with the installed piece, which comes back; when some of
            // it cannot leave the new piece, both stay for settleInterruptedInstallations.
            if (carried == Carry::undone && restoreReplaced (hidden, target))
                aside.deleteRecursively (false);
            return fail (corruptedTitle, "the user's bookmarks and documents cannot move into the new piece: the installed piece was kept");
        }
        aside.deleteRecursively (false);
    }

    result.ok = true;
    result.piece = piece;
    result.folder = target;
    return result;
}
