/*
 * Keeps track of the current bookmark and moves bookmarks between their files and the player.
 * applyBookmark loads a document, opens its piece and sets the range, the position and the mix
 * from it; captureDocument goes the other way for saveBookmark. Each announcement of the piece
 * loader applies a built-in template. After a bookmark's file is written, syncCopies brings the
 * files of the same name in the lists and in the piece's folder up to date. Stepping through the
 * open piece's bookmarks needs listPieceBookmarks first, then a selection.
 */
#include "bookmarks/BookmarksManager.h"

#include "audio/InstrumentMapper.h"
#include "bookmarks/BookmarkDocument.h"
#include "bookmarks/CurrentBookmarkList.h"
#include "core/FileReplacement.h"
#include "core/FolderListing.h"
#include "core/SafePath.h"
#include "core/SafeXml.h"
#include "localisation/Captions.h"
#include "pieces/GlobalPieceLoader.h"
#include "pieces/LibraryPaths.h"
#include "pieces/PieceDataManager.h"
#include "resources/Resources.h"
#include "transport/InstrumentPlayer.h"
#include "transport/LinkedComponents.h"

// Filled by the first getInstance call without a lock, so callers have to share one thread. The
// destructor sets it back to null, which makes a second deleteInstance harmless.
BookmarksManager* BookmarksManager::instance = nullptr;

namespace
{
constexpr const char* templateNames[] = { "defaultBookmark_xml", "defaultBookmarkNoKeyboard1_xml",
                                          "defaultBookmarkNoKeyboard2_xml", "defaultBookmarkNoKeyboard12_xml" };
} // namespace

BookmarksManager::BookmarksManager()
{
    for (size_t i = 0; i < templates.size(); ++i)
    {
        int size = 0;
        const auto* data = getNamedResource (templateNames[i], size);
        templateDocuments[i] = std::move (SafeXml::parse (data, (size_t) juce::jmax (0, size), SafeXml::Kind::bookmark).root);
        if (templateDocuments[i] != nullptr)
            templates[i] = Bookmark::fromTemplate (*templateDocuments[i]);
    }

    auto* loader = GlobalPieceLoader::getInstance();
    // Registered after the templates are built, because the change callback applies them.
    loader->addChangeListener (this);
    beforeOpeningHandle = loader->addBeforeOpening ([this] { clearCurrentBookmark(); });
}

BookmarksManager::~BookmarksManager()
{
    // Asks for the loader without creating one: at shutdown it may be gone already, and then there
    // is nothing to unregister from.
    if (auto* loader = GlobalPieceLoader::getInstanceWithoutCreating())
    {
        loader->removeChangeListener (this);
        loader->removeBeforeOpening (beforeOpeningHandle);
    }
    if (instance == this)
        instance = nullptr;
}

BookmarksManager* BookmarksManager::getInstance()
{
    if (instance == nullptr)
        instance = new BookmarksManager();
    return instance;
}

void BookmarksManager::deleteInstance()
{
    delete instance;
}

//==============================================================================
void BookmarksManager::setCurrentBookmark (const Bookmark& bookmark)
{
    // Marks a bookmark as current without applying it. createBookmarkFile relies on this: the
    // player's state has just been saved and is already in place.
    current = bookmark;
    sendChangeMessage();
}

const Bookmark& BookmarksManager::templateFor (int muteKeyboards1, int muteKeyboards2) const
{
    const juce::String name (BookmarkDocument::templateResourceName (muteKeyboards1, muteKeyboards2));
    for (size_t i = 0; i < templates.size(); ++i)
        if (name == templateNames[i])
            return templates[i];
    return templates[0];
}

void BookmarksManager::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Every announcement of the loader, a closed piece included, starts from a template.
    const auto& values = PieceDataManager::getInstance()->getPieceValues();
    applyBookmark (templateFor (values.muteKeyboards1, values.muteKeyboards2));
}

void BookmarksManager::applyBookmark (const Bookmark& bookmark)
{
    const auto document = BookmarkDocument::load (bookmark);

    // The piece is opened first, so that the range, position and mix below are meant for it and
    // not for the piece open before. Without both names, or without the piece's folder, no piece
    // is opened and the document is still applied.
    if (! bookmark.piece.composerName.isEmpty() && ! bookmark.piece.pieceName.isEmpty())
    {
        const auto folder = LibraryPaths::pieceFolder (bookmark.piece);
        if (folder != juce::File() && folder.isDirectory())
            GlobalPieceLoader::getInstance()->openPiece (bookmark.piece);
    }

    auto applied = bookmark;
    // A document lacking either child is applied as far as it goes, but the bookmark does not
    // become the current one.
    const bool complete = document != nullptr && document->getChildByName ("GLOBAL_STATE") != nullptr
                          && document->getChildByName ("INSTRUMENTS_STATE") != nullptr;

    if (document != nullptr)
    {
        if (beforeApplyingMix)
            beforeApplyingMix();
        if (document->getChildByName ("GLOBAL_STATE") != nullptr)
        {
            const auto state = BookmarkDocument::readGlobalState (*document);
            auto* player = InstrumentPlayer::getInstance();
            auto& slider = player->getRangeSlider();
            // As the slider takes them: lower, upper, lower again, each in single precision.
            slider.setMinValue ((double) (float) state.lower, juce::sendNotificationAsync, false);
            slider.setMaxValue ((double) (float) state.upper, juce::sendNotificationAsync, false);
            // The first call cannot pass the old upper value, so the lower one is set again. With
            // an old range of 0.1 to 0.3 and a new one of 0.5 to 0.8, the first call stops at 0.3,
            // the upper value goes to 0.8, and this call reaches 0.5.
            slider.setMinValue ((double) (float) state.lower, juce::sendNotificationAsync, false);
            const auto position = juce::jmin (state.position, player->getLength());
            // The range can be switched off at any time, but switched on only while a piece is
            // open; otherwise the slider and the linked components keep their state.
            if (LinkedComponents::isPieceOpen() || ! state.rangeEnabled)
            {
                slider.setEnabled (state.rangeEnabled);
                LinkedComponents::setAllEnabled (state.rangeEnabled);
            }
            if (state.speedPercent.has_value() && recallSpeed)
                recallSpeed (*state.speedPercent);
            if (state.trainers.has_value() && recallTrainers)
                recallTrainers (*state.trainers);
            player->getEngine().requestSeek (position, true);
            applied.description = state.description;
        }

        if (auto* instruments = document->getChildByName ("INSTRUMENTS_STATE"))
            InstrumentMapper::getInstance()->restoreState (*instruments);
    }

    // ChangeBroadcaster delivers this later from the message loop, so listeners find the current
    // bookmark as it is set below.
    sendChangeMessage();

    // Only a bookmark that was read whole from its file becomes the current one.
    if (complete && bookmark.file != juce::File() && bookmark.file.existsAsFile())
        current = applied;
    else
        current = Bookmark::empty();
}

std::unique_ptr<juce::XmlElement> BookmarksManager::captureDocument (const PieceId& piece, const juce::String& description) const
{
    auto* player = InstrumentPlayer::getInstance();
    auto& slider = player->getRangeSlider();
    BookmarkDocument::GlobalState state;
    state.position = player->getPosition();
    state.lower = slider.getMinValue();
    state.upper = slider.getMaxValue();
    state.description = description;
    state.rangeEnabled = slider.isEnabled();
    // Without these two hooks the speed and the trainers are left out of the state, and a document
    // without them leaves both alone when it is applied.
    if (currentSpeed)
        state.speedPercent = currentSpeed();
    if (currentTrainers)
        state.trainers = currentTrainers();
    return BookmarkDocument::capture (&piece, state, *InstrumentMapper::getInstance());
}

bool BookmarksManager::saveBookmark (const Bookmark& bookmark)
{
    if (bookmark.readOnly || bookmark.file == juce::File())
        return false;

    const auto document = captureDocument (bookmark.piece, bookmark.description);
    if (! bookmark.file.getParentDirectory().createDirectory() || ! BookmarkDocument::write (*document, bookmark.file))
        return false;
    syncCopies (bookmark);
    return true;
}

void BookmarksManager::writeDescription()
{
    if (current.readOnly)
        return;
    // The stored document is loaded again and just its description changed, so the position, range
    // and mix stay as they were saved, whatever the player is doing now.
    auto document = BookmarkDocument::load (current);
    if (document == nullptr)
        return; // a file that has vanished or cannot be read is not recreated from nothing
    auto* global = document->getChildByName ("GLOBAL_STATE");
    if (global == nullptr)
        global = document->createNewChildElement ("GLOBAL_STATE");
    global->setAttribute ("BOOKMARK_DESCRIPTION", current.description);
    if (BookmarkDocument::write (*document, current.file))
        syncCopies (current);
}

// Copies are matched by file name alone, which works because newBookmarkFile puts a UUID into each
// name it makes. The result can include the bookmark's own file, so callers compare paths before
// they touch a copy.
juce::Array<juce::File> BookmarksManager::findCopies (const Bookmark& bookmark) const
{
    juce::Array<juce::File> copies;
    const auto name = bookmark.file.getFileName();
    if (name.isEmpty())
        return copies;

    copies.addArray (CurrentBookmarkList::findListCopies (name));

    const auto own = LibraryPaths::pieceFolder (bookmark.piece);
    if (own != juce::File())
        if (const auto copy = SafePath::join (own, "Bookmarks/" + name, SafePath::Depth::relativePath); copy != juce::File() && copy.existsAsFile())
            copies.add (copy);
    return copies;
}

void BookmarksManager::syncCopies (const Bookmark& bookmark)
{
    if (bookmark.file == juce::File() || ! bookmark.file.existsAsFile())
        return;
    juce::MemoryBlock data;
    if (! bookmark.file.loadFileAsData (data))
        return;
    for (const auto& copy : findCopies (bookmark))
        if (! copy.getFullPathName().equalsIgnoreCase (bookmark.file.getFullPathName()))
            FileReplacement::replaceWithData (copy, data.getData(), data.getSize());
}

void BookmarksManager::deleteBookmark (const Bookmark& bookmark, bool alsoFromLists)
{
    if (bookmark.readOnly || bookmark.file == juce::File())
        return;

    // Copies inside the lists folder go. One in the piece's own folder stays, unless it is the
    // bookmark itself, which is deleted below.
    if (alsoFromLists)
        for (const auto& copy : findCopies (bookmark))
            if (! copy.getFullPathName().equalsIgnoreCase (bookmark.file.getFullPathName()) && copy.isAChildOf (LibraryPaths::bookmarkListsFolder()))
                copy.deleteFile();

    bookmark.file.deleteFile();
    if (auto* lists = CurrentBookmarkList::getInstanceWithoutCreating())
        lists->reloadList();
    // deleteCurrentBookmark passes current itself, so bookmark may be a reference to it. The reset
    // has to come last, after the final use of bookmark.file.
    if (current.file.getFullPathName().equalsIgnoreCase (bookmark.file.getFullPathName()))
        current = Bookmark::empty();
}

//==============================================================================
juce::StringArray BookmarksManager::listPieceBookmarks()
{
    // pieceIndex is kept while the array is filled again, which is why stepping checks it against
    // the new size. The names returned share the array's order, so an index into them can be given
    // to selectPieceBookmark.
    pieceBookmarks.clear();
    juce::StringArray names;
    auto* loader = GlobalPieceLoader::getInstance();
    const auto folder = loader->bookmarkFolder();
    if (folder == juce::File())
        return names;

    FolderListing::Options bookmarkFiles;
    bookmarkFiles.folders = bookmarkFiles.hidden = false;
    bookmarkFiles.suffixes = { ".qntb" };
    for (const auto& file : FolderListing::files (folder, bookmarkFiles))
        pieceBookmarks.add (Bookmark::fromFile (file, loader->getCurrentPiece()));

    std::stable_sort (pieceBookmarks.begin(), pieceBookmarks.end(), [] (const Bookmark& a, const Bookmark& b) {
        return a.name.compareIgnoreCase (b.name) < 0;
    });
    for (const auto& bookmark : pieceBookmarks)
        names.add (bookmark.name);
    return names;
}

Bookmark BookmarksManager::pieceBookmark (int index) const
{
    return juce::isPositiveAndBelow (index, pieceBookmarks.size()) ? pieceBookmarks[index] : Bookmark::empty();
}

juce::String BookmarksManager::selectPieceBookmark (int index)
{
    if (! juce::isPositiveAndBelow (index, pieceBookmarks.size()))
        return {};
    pieceIndex = index;
    const auto bookmark = pieceBookmarks[index];
    applyBookmark (bookmark);
    return bookmark.name;
}

juce::String BookmarksManager::previousPieceBookmark()
{
    // Nothing before a first selection, or when the list was read again shorter.
    const int count = pieceBookmarks.size();
    if (pieceIndex < 0 || pieceIndex >= count)
        return {};
    // Wraps round at both ends, as nextPieceBookmark does: with 3 bookmarks, index 0 goes back to
    // 2, and there index 2 leads on to 3 % 3, which is 0.
    return selectPieceBookmark (pieceIndex == 0 ? count - 1 : pieceIndex - 1);
}

juce::String BookmarksManager::nextPieceBookmark()
{
    const int count = pieceBookmarks.size();
    if (pieceIndex < 0 || pieceIndex >= count)
        return {};
    return selectPieceBookmark ((pieceIndex + 1) % count);
}

juce::File BookmarksManager::newBookmarkFile (const juce::File& folder, const juce::String& name, juce::String* why)
{
    // The typed name becomes part of a file name: it must stay one.
    const auto stem = juce::Uuid().toString() + "_" + name;
    // The UUID keeps two bookmarks with the same typed name apart. The check is told of the
    // extension's 5 characters, which the stem does not contain yet.
    if (folder == juce::File() || ! LibraryPaths::isSafeFolderName (stem, (int) std::strlen (".qntb")))
    {
        if (why != nullptr)
            *why = folder == juce::File() ? "no piece is open" : "\"" + name.substring (0, 60) + "\" cannot be part of a file name";
        return {};
    }
    return CurrentBookmarkList::freeChildFile (folder, stem, ".qntb", why);
}

Bookmark BookmarksManager::createBookmarkFile (const juce::File& file)
{
    auto bookmark = Bookmark::fromFile (file, GlobalPieceLoader::getInstance()->getCurrentPiece());
    if (file == juce::File() || ! saveBookmark (bookmark))
        return Bookmark::empty(); // nothing was written: nothing becomes current
    setCurrentBookmark (bookmark);
    return bookmark;
}

// Returns at once. done is called when the window closes, with a Bookmark that has no file when
// the user cancelled or nothing could be written.
void BookmarksManager::askNewBookmark (std::function<void (const Bookmark&)> done)
{
    auto* window = new juce::AlertWindow (getCaption ("NEW_BOOKMARK_POPUP_TITLE"), getCaption ("NEW_BOOKMARK_POPUP_SUB_TITLE"),
                                          juce::MessageBoxIconType::NoIcon);
    window->addTextEditor ("name", "bookmark", {});
    window->addButton (getCaption ("OK"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton (getCaption ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));

    window->enterModalState (true, juce::ModalCallbackFunction::create ([this, window, done] (int result) {
        Bookmark created;
        if (result == 1)
        {
            // The final true passed to enterModalState makes JUCE delete the window once it is
            // dismissed, but after this callback, so its text can still be read here.
            const auto name = window->getTextEditorContents ("name");
            juce::String why;
            const auto file = newBookmarkFile (GlobalPieceLoader::getInstance()->bookmarkFolder(), name, &why);
            created = createBookmarkFile (file);
            if (created.file == juce::File())
                juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, getCaption ("NEW_BOOKMARK_POPUP_TITLE"),
                                                        "\"" + name.substring (0, 60) + "\" cannot be the name of a bookmark"
                                                            + (why.isNotEmpty() ? ": " + why : juce::String()) + ".");
        }
        if (done)
            done (created);
    }), true);
}

void BookmarksManager::overwriteCurrentBookmark()
{
    // The player's present state replaces the stored one, under the same file, piece and
    // description.
    if (isCurrentStored())
        saveBookmark (current);
}

void BookmarksManager::deleteCurrentBookmark()
{
    // The false keeps the copies in the lists: just the current bookmark's own file is deleted.
    if (isCurrentStored())
        deleteBookmark (current, false);
}
