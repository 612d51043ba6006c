#include "pieces/GlobalPieceLoader.h"

#include "audio/PlaybackEngine.h"
#include "pieces/LibraryPaths.h"
#include "pieces/PieceDataManager.h"
#include "pieces/PieceInfo.h"
#include "transport/LinkedComponents.h"

GlobalPieceLoader* GlobalPieceLoader::instance = nullptr;

GlobalPieceLoader::GlobalPieceLoader()
{
    PieceDataManager::getInstance()->registerIntValue ("EncryptionType", &encryptionType);
}

GlobalPieceLoader::~GlobalPieceLoader()
{
    if (auto* store = PieceDataManager::getInstanceWithoutCreating())
        store->unregisterValue ("EncryptionType", &encryptionType);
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

void GlobalPieceLoader::openPiece (const PieceId& id)
{
    currentPiece = id;
    const auto folder = LibraryPaths::pieceFolder (id);
    openFolder (folder == juce::File() ? juce::String() : folder.getFullPathName());
}

void GlobalPieceLoader::openFolder (const juce::String& path)
{
    if (beforeOpening)
        beforeOpening();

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
        store->loadPiece (folder);

        if (engine != nullptr)
        {
            const auto& values = store->getPieceValues();
            const auto report = engine->loadFolder (folder.getChildFile ("Audio Files"),
                                                    { encryptionType, values.volumeMult, values.peak });
            info->totalAudioBytes = report.totalBytes;
        }
        setPieceOpen (true);
    }

    currentFolder = path;
    sendSynchronousChangeMessage();
}

void GlobalPieceLoader::closePiece()
{
    if (engine != nullptr)
        engine->unload();
    openPiece ({});
}

void GlobalPieceLoader::deletePiece (const PieceId& id)
{
    const auto folder = LibraryPaths::pieceFolder (id);
    const auto library = LibraryPaths::libraryFolder (id.isUser);
    if (folder == juce::File() || ! folder.isAChildOf (library))
        return;

    if (id == currentPiece)
        closePiece();

    if (folder.exists())
        folder.deleteRecursively();

    if (LibraryPaths::listPieces (id.isUser, id.composerName).isEmpty())
    {
        const auto composer = LibraryPaths::composerFolder (id.isUser, id.composerName, false);
        if (composer.isAChildOf (library) && composer.isDirectory())
            composer.deleteRecursively();
    }
}

void GlobalPieceLoader::saveCurrentPieceData()
{
    if (currentFolder.isEmpty())
        return;

    auto* store = PieceDataManager::getInstance();
    store->setInstallInfo (currentPiece.composerName, currentPiece.isUser);
    store->savePiece (juce::File (currentFolder));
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

juce::File GlobalPieceLoader::mainScoreFile() const
{
    const auto folder = resourceFolder (score);
    if (folder == juce::File())
        return {};

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles | juce::File::ignoreHiddenFiles))
        return entry.getFile();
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
