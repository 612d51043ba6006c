#include "pieces/PackageInstaller.h"

#include "core/SafeArchive.h"
#include "pieces/LibraryPaths.h"
#include "pieces/PieceDataManager.h"

namespace
{
juce::CriticalSection& installationLock()
{
    static juce::CriticalSection lock;
    return lock;
}

/** A folder of this installation's own, removed when it goes. */
struct Scratch
{
    juce::File folder = LibraryPaths::dataFolder().getChildFile ("temp").getChildFile (
        "install-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    ~Scratch() { folder.deleteRecursively (false); }
};
} // namespace

juce::File PackageInstaller::findPieceRoot (const juce::File& folder)
{
    if (PieceDataManager::hasMetadataFile (folder))
        return folder;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findDirectories))
        if (PieceDataManager::hasMetadataFile (entry.getFile()))
            return entry.getFile();
    return {};
}

PackageInstaller::Result PackageInstaller::install (const juce::File& package, const Options& options)
{
    const juce::ScopedLock oneAtATime (installationLock());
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

    if (package == juce::File() || ! package.exists())
        return fail (corruptedTitle, "there is no package at " + package.getFullPathName());

    Scratch scratch;
    juce::File root = package;

    if (! package.isDirectory())
    {
        status ("Decompressing...");
        const auto content = scratch.folder.getChildFile ("content");
        const auto unpacked = SafeArchive::extract (package, content, options.shouldStop);
        if (! unpacked)
            return fail (corruptedTitle, "the package cannot be unpacked: " + unpacked.failure);

        root = findPieceRoot (content);
        if (root == juce::File())
            return fail (corruptedTitle, "the package holds no piece (no \"QuinMeta.qntb\")");

        // A piece at the archive's top level is named after the package.
        if (root == content)
        {
            const auto named = scratch.folder.getChildFile (package.getFileNameWithoutExtension() + LibraryPaths::pieceExtension);
            if (! LibraryPaths::isSafeFolderName (named.getFileName()) || ! content.moveFileTo (named))
                return fail (corruptedTitle, "the package's name cannot name a piece folder");
            root = named;
        }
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
        isUserFile = false;
    }

    const auto composerFolder = LibraryPaths::composerFolder (isUserFile, composer, true);
    if (composerFolder == juce::File() || ! LibraryPaths::isSafeFolderName (root.getFileName()))
        return fail (corruptedTitle, "the composer \"" + composer + "\" or the piece \"" + root.getFileName()
                                         + "\" cannot name a folder");

    const PieceId piece { isUserFile, composer, root.getFileNameWithoutExtension() };
    const auto target = LibraryPaths::pieceFolder (piece);
    if (target == juce::File() || ! target.isAChildOf (LibraryPaths::libraryFolder (isUserFile))
        || ! LibraryPaths::resolvesWhereItIsNamed (composerFolder, isUserFile))
        return fail (corruptedTitle, "the piece would not be inside the library");

    if (stopped())
        return fail (corruptedTitle, "cancelled");

    status ("Cleaning...");
    // The installed piece steps aside and comes back if the new one cannot take its place.
    const auto aside = composerFolder.getChildFile (".replaced-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    const bool replacing = target.exists();
    if (replacing)
    {
        if (options.beforeReplacing)
            options.beforeReplacing (piece);
        if (! target.moveFileTo (aside))
            return fail (corruptedTitle, "the installed piece cannot be replaced");
    }

    const bool placed = package.isDirectory() ? root.copyDirectoryTo (target) : root.moveFileTo (target);
    if (! placed || ! PieceDataManager::hasMetadataFile (target))
    {
        target.deleteRecursively (false);
        if (replacing)
            aside.moveFileTo (target);
        return fail (corruptedTitle, "the piece cannot be written into " + composerFolder.getFullPathName());
    }
    if (replacing)
        aside.deleteRecursively (false);

    // The teachers' documents: a leading dot hides a folder on Linux.
    target.getChildFile ("Resources").getChildFile (".Teachers").createDirectory();

    result.ok = true;
    result.piece = piece;
    result.folder = target;
    return result;
}
