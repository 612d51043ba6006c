/*
 * Moves the player from one piece to the next. Opening by identity or by path runs the registered
 * callbacks, then meets in load, which reads the metadata, hands the audio folder to the engine
 * with values from that metadata, and broadcasts the change. Closing takes the same path with an
 * identity that has no folder. The folder getters depend on pieceOpen and currentFolder, which
 * load sets, while deletion and the score check work on resolved paths, so that links cannot lead
 * them elsewhere.
 */
#include "pieces/GlobalPieceLoader.h"

#include <algorithm>

#include "audio/PlaybackEngine.h"
#include "core/FolderListing.h"
#include "pieces/LibraryPaths.h"
#include "pieces/PieceDataManager.h"
#include "pieces/PieceInfo.h"
#include "transport/LinkedComponents.h"

#include <cstring>
#include <sys/stat.h>

GlobalPieceLoader* GlobalPieceLoader::instance = nullptr;

GlobalPieceLoader::GlobalPieceLoader()
{
    // The store is given the address of this member, so the destructor must unregister it before
    // the member goes away.
    PieceDataManager::getInstance()->registerIntValue ("EncryptionType", &encryptionType);
}

GlobalPieceLoader::~GlobalPieceLoader()
{
    // Asks without creating, so that destroying the loader after the store does not bring a new
    // store to life.
    if (auto* store = PieceDataManager::getInstanceWithoutCreating())
        store->unregisterValue ("EncryptionType", &encryptionType);
    // Clearing the pointer here lets getInstance build a new loader after deleteInstance; a loader
    // constructed directly leaves the shared one alone.
    if (instance == this)
        instance = nullptr;
}

void GlobalPieceLoader::setPieceOpen (bool open)
{
    pieceOpen = open;
    LinkedComponents::setPieceOpen (open);
}

GlobalPieceLoader* GlobalPieceLoader::getInstance()
{
    if (instance == nullptr)
        instance = new GlobalPieceLoader();
    return instance;
}

void GlobalPieceLoader::deleteInstance()
{
    delete instance;
}

int GlobalPieceLoader::addBeforeOpening (std::function<void()> callback)
{
    // Handles count up from 1 and are not reused after a removal, so an old handle cannot remove
    // someone else's callback.
    beforeOpening.emplace_back (nextHandle, std::move (callback));
    return nextHandle++;
}

void GlobalPieceLoader::removeBeforeOpening (int handle)
{
    beforeOpening.erase (std::remove_if (beforeOpening.begin(), beforeOpening.end(),
                                         [handle] (const auto& entry) { return entry.first == handle; }),
                         beforeOpening.end());
}

// Because the loop walks a copy, a callback that another one removes during this pass still runs
// once more.
void GlobalPieceLoader::runBeforeOpening()
{
    const auto callbacks = beforeOpening; // a callback may remove itself
    for (const auto& [handle, callback] : callbacks)
        if (callback)
            callback();
}

void GlobalPieceLoader::openPiece (const PieceId& id)
{
    runBeforeOpening();
    currentPiece = id;
    // A refused identity gives an invalid file, passed on as an empty path so that load takes its
    // closed branch and still notifies the listeners.
    const auto folder = LibraryPaths::pieceFolder (id);
    load (folder == juce::File() ? juce::String() : folder.getFullPathName());
}

void GlobalPieceLoader::openFolder (const juce::String& path)
{
    runBeforeOpening();
    load (path);
}

void GlobalPieceLoader::load (const juce::String& path)
{

    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! juce::File (path).exists())
    {
        setPieceOpen (false);
    }
    else
    {
        const juce::File folder (path);
        // The piece information registers its values with the store: it must exist
        // before the first metadata read.
        auto* info = PieceInfo::getInstance();
        auto* store = PieceDataManager::getInstance();
        // Must come before the engine load: the encryption type, volume and peak passed below
        // belong to the piece whose metadata is read here.
        store->loadPiece (folder);

        // Without an engine the piece still opens with its metadata; only the audio and its byte
        // count are left out.
        if (engine != nullptr)
        {
            const auto& values = store->getPieceValues();
            const auto report = engine->loadFolder (folder.getChildFile ("Audio Files"),
                                                    { encryptionType, values.volumeMult, values.peak });
            info->totalAudioBytes = report.totalBytes;
        }
        setPieceOpen (true);
    }

    // Set before the broadcast, which is synchronous: listeners ask for the current folder while
    // it runs.
    currentFolder = path;
    sendSynchronousChangeMessage();
}

PlaybackEngine::PieceSettings GlobalPieceLoader::getPieceSettings() const
{
    const auto& values = PieceDataManager::getInstance()->getPieceValues();
    return { encryptionType, values.volumeMult, values.peak };
}

void GlobalPieceLoader::closePiece()
{
    // The engine is unloaded explicitly because load does not touch it when there is no folder to
    // open.
    if (engine != nullptr)
        engine->unload();
    openPiece ({});
}

namespace
{
// What the system itself leaves in a composer folder: folders holding nothing else, and
// composer pictures. Anything more is the user's and keeps the folder.
bool holdsOnlyWhatTheSystemMade (const juce::File& folder)
{
    // Links and special files are listed as well, so that finding one keeps the folder instead of
    // going unnoticed.
    FolderListing::Options everything;
    everything.links = everything.others = true;
    int notText = 0;
    const auto entries = FolderListing::list (folder, everything, &notText);
    if (notText > 0)
        return false;
    for (const auto& entry : entries)
    {
        if (entry.kind == FolderListing::Kind::link || entry.kind == FolderListing::Kind::other)
            return false;
        // Folders are judged recursively, and an empty one passes. "Sketches/Composer.png" still
        // lets the composer folder go, while "Sketches/notes.txt" makes the inner call return
        // false, which keeps everything. The name must match in case too.
        if (entry.kind == FolderListing::Kind::folder ? ! holdsOnlyWhatTheSystemMade (entry.file) : entry.name != "Composer.png")
            return false;
    }
    return true;
}
} // namespace

void GlobalPieceLoader::deletePiece (const PieceId& id)
{
    // pieceEntry, unlike pieceFolder, accepts a piece that is itself a link, which is then
    // unlinked below.
    const auto folder = LibraryPaths::pieceEntry (id);
    const auto composer = LibraryPaths::composerFolder (id.isUser, id.composerName, false);
    if (folder == juce::File() || ! LibraryPaths::resolvesWhereItIsNamed (composer, id.isUser))
        return;

    // Closing comes before the removal, so the engine lets go of the audio and the callbacks can
    // still save into the folder.
    if (id == currentPiece)
        closePiece();

    // A piece folder that is a link is only unlinked; a real one is removed with its
    // content, whose own links are removed and never followed.
    if (folder.isSymbolicLink())
        folder.deleteFile();
    else if (LibraryPaths::resolvesWhereItIsNamed (folder, id.isUser))
        folder.deleteRecursively (false);

    // Listed after the removal: a piece that could not be deleted still shows up here and keeps
    // its composer folder.
    if (LibraryPaths::listPieces (id.isUser, id.composerName).isEmpty()
        && LibraryPaths::resolvesWhereItIsNamed (composer, id.isUser) && holdsOnlyWhatTheSystemMade (composer))
        composer.deleteRecursively (false);
}

bool GlobalPieceLoader::saveCurrentPieceData()
{
    if (currentFolder.isEmpty())
        return false;

    auto* store = PieceDataManager::getInstance();
    // The composer and library are put into the store before it writes, so that the saved metadata
    // carries them.
    store->setInstallInfo (currentPiece.composerName, currentPiece.isUser);
    return store->savePiece (juce::File (currentFolder));
}

void GlobalPieceLoader::setComposerPicture (const juce::File& picture)
{
    if (currentFolder.isEmpty())
        return;

    auto* store = PieceDataManager::getInstance();
    store->setPendingPicture (picture.getFullPathName());
    store->writeComposerPicture (juce::File (currentFolder).getChildFile ("Composer.png"));
    store->loadComposerPicture (juce::File (currentFolder));
}

juce::String GlobalPieceLoader::resourceFolderName (ResourceKind kind)
{
    // These are the names on disk, and InterruptedWrites looks for them too; changing one would
    // cut existing pieces off from their documents.
    switch (kind)
    {
        case score: return "Partition";
        case nativeExtra: return "NativeExtra";
        case teachers: return ".Teachers";
        case user: return "User";
    }
    return {};
}

juce::File GlobalPieceLoader::resourceFolder (ResourceKind kind) const
{
    if (! pieceOpen || currentFolder.isEmpty())
        return {};

    const auto resources = juce::File (currentFolder).getChildFile ("Resources");
    resources.createDirectory();
    const auto folder = resources.getChildFile (resourceFolderName (kind));
    folder.createDirectory();
    return folder;
}

bool GlobalPieceLoader::isOpenableScore (const juce::File& file, const juce::File& scoreFolder)
{
    // Only a PDF is handed to the desktop: another type could be a program or a launcher
    // that the desktop would run. Links are resolved first, and what they lead to must
    // still lie inside the score folder.
    const auto resolvedFolder = LibraryPaths::resolvedPath (scoreFolder);
    const auto resolved = LibraryPaths::resolvedPath (file);
    if (resolvedFolder.isEmpty() || resolved.isEmpty() || ! juce::File (resolved).isAChildOf (juce::File (resolvedFolder)))
        return false;

    // Tested before the stream below opens the file, since opening a named pipe could block.
    struct stat info {};
    if (::stat (resolved.toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return false;

    // The desktop may choose the application by the name it is handed: the resolved one.
    if (! juce::File (resolved).hasFileExtension ("pdf"))
        return false;

    // A file shorter than five bytes fails the read count, so the comparison sees only a full
    // header.
    char header[5] = {};
    juce::FileInputStream in { juce::File (resolved) };
    return in.openedOk() && in.read (header, 5) == 5 && std::memcmp (header, "%PDF-", 5) == 0;
}

juce::File GlobalPieceLoader::mainScoreFile() const
{
    const auto folder = resourceFolder (score);
    if (folder == juce::File())
        return {};

    FolderListing::Options visibleFiles;
    visibleFiles.folders = false;
    visibleFiles.hidden = false;
    // Links are let through here because isOpenableScore judges their targets; the resolved path
    // is returned, so the desktop gets the very file that was checked.
    visibleFiles.links = true;
    for (const auto& entry : FolderListing::list (folder, visibleFiles))
        if (isOpenableScore (entry.file, folder))
            return juce::File (LibraryPaths::resolvedPath (entry.file));
    return {};
}

juce::File GlobalPieceLoader::bookmarkFolder() const
{
    if (! pieceOpen || currentFolder.isEmpty())
        return {};

    const auto folder = juce::File (currentFolder).getChildFile ("Bookmarks");
    folder.createDirectory();
    return folder;
}
