#include "bookmarks/CurrentBookmarkList.h"

#include "bookmarks/BookmarksManager.h"
#include "core/FileReplacement.h"
#include "localisation/Captions.h"
#include "core/SafeArchive.h"
#include "pieces/LibraryPaths.h"

#include <algorithm>

CurrentBookmarkList* CurrentBookmarkList::instance = nullptr;

namespace
{
bool pieceExists (const Bookmark& bookmark)
{
    if (bookmark.piece.composerName.isEmpty() || bookmark.piece.pieceName.isEmpty())
        return false;
    const auto folder = LibraryPaths::pieceFolder (bookmark.piece);
    return folder != juce::File() && folder.isDirectory();
}

/** Copies what the source folder holds and the target lacks; nothing is overwritten. */
void addMissingFiles (const juce::File& source, const juce::File& target)
{
    for (const auto& entry : juce::RangedDirectoryIterator (source, true, "*", juce::File::findFiles))
    {
        const auto destination = target.getChildFile (entry.getFile().getRelativePathFrom (source));
        if (! destination.exists() && destination.getParentDirectory().createDirectory())
            entry.getFile().copyFileTo (destination);
    }
}
} // namespace

CurrentBookmarkList::~CurrentBookmarkList()
{
    if (instance == this)
        instance = nullptr;
}

CurrentBookmarkList* CurrentBookmarkList::getInstance()
{
    if (instance == nullptr)
        instance = new CurrentBookmarkList();
    return instance;
}

void CurrentBookmarkList::deleteInstance()
{
    delete instance;
}

juce::StringArray CurrentBookmarkList::readListNames()
{
    listNames.clear();
    for (const auto& entry : juce::RangedDirectoryIterator (LibraryPaths::bookmarkListsFolder(), false, "*.qntl",
                                                           juce::File::findDirectories | juce::File::ignoreHiddenFiles))
        listNames.add (entry.getFile().getFileNameWithoutExtension());
    return listNames;
}

juce::File CurrentBookmarkList::listFolder (const juce::String& name)
{
    if (! LibraryPaths::isSafeFolderName (name, (int) std::strlen (listExtension)))
        return {};
    return juce::File (LibraryPaths::bookmarkListsFolder().getFullPathName() + "/" + name + listExtension);
}

juce::File CurrentBookmarkList::listBookmarksFolder (const juce::File& list)
{
    const auto bookmarksFolder = list.getChildFile ("Bookmarks");
    if (list.isDirectory())
        bookmarksFolder.createDirectory();
    return bookmarksFolder;
}

void CurrentBookmarkList::loadList (const juce::File& list)
{
    bookmarks.clear();
    if (list != juce::File() && list.isDirectory())
        for (const auto& file : listBookmarksFolder (list).findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*.qntb"))
            if (auto bookmark = Bookmark::fromFile (file); pieceExists (bookmark))
                bookmarks.add (bookmark);

    std::stable_sort (bookmarks.begin(), bookmarks.end(), [] (const Bookmark& a, const Bookmark& b) {
        return a.fullName().compareIgnoreCase (b.fullName()) < 0;
    });
    folder = list;
    index = -1;
}

juce::StringArray CurrentBookmarkList::listBookmarkNames() const
{
    juce::StringArray names;
    for (const auto& bookmark : bookmarks)
        names.add (bookmark.fullName());
    return names;
}

void CurrentBookmarkList::selectListBookmark (int position)
{
    if (! juce::isPositiveAndBelow (position, bookmarks.size()))
        return;
    index = position;
    BookmarksManager::getInstance()->applyBookmark (bookmarks[position]);
}

void CurrentBookmarkList::previousListBookmark()
{
    const int count = bookmarks.size();
    if (index < 0 || index >= count)
        return;
    selectListBookmark (index == 0 ? count - 1 : index - 1);
}

void CurrentBookmarkList::nextListBookmark()
{
    const int count = bookmarks.size();
    if (index < 0 || index >= count)
        return;
    selectListBookmark ((index + 1) % count);
}

void CurrentBookmarkList::createList (const juce::File& list)
{
    if (list == juce::File() || ! list.createDirectory())
        return;
    const auto marker = list.getChildFile ("Contents").getChildFile ("PkgInfo");
    marker.getParentDirectory().createDirectory();
    FileReplacement::replaceWithData (marker, "BNDL", 4);
    listBookmarksFolder (list);
    loadList (list);
}

juce::String CurrentBookmarkList::createNamedList (const juce::String& name, bool saveAs)
{
    if (listFolder (name) == juce::File())
        return {};
    LibraryPaths::bookmarkListsFolder().createDirectory();
    const auto destination = LibraryPaths::bookmarkListsFolder().getNonexistentChildFile (name, listExtension, true);

    if (! saveAs)
        createList (destination);
    else if (hasCurrentList())
        folder.copyDirectoryTo (destination);
    return destination.getFileNameWithoutExtension();
}

void CurrentBookmarkList::askListName (bool saveAs, std::function<void (const juce::String&)> done)
{
    auto* window = new juce::AlertWindow (getCaption (saveAs ? "SAVE_CURRENT_LIST_AS" : "NEW_BOOKMARK_LIST_POPUP"),
                                          getCaption ("ENTER_LIST_NAME"), juce::MessageBoxIconType::NoIcon);
    window->addTextEditor ("name", getCaption ("BOOKMARK_LIST_DEFAULT_NAME"), {});
    window->addButton (getCaption ("OK"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton (getCaption ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));

    window->enterModalState (true, juce::ModalCallbackFunction::create ([this, window, saveAs, done] (int result) {
        juce::String name;
        if (result == 1)
        {
            const auto typed = window->getTextEditorContents ("name");
            name = createNamedList (typed, saveAs);
            if (name.isEmpty())
                juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, getCaption ("NEW_BOOKMARK_LIST_POPUP"),
                                                        "\"" + typed + "\" cannot be the name of a list.");
        }
        if (done)
            done (name);
    }), true);
}

void CurrentBookmarkList::askExportList()
{
    if (! hasCurrentList())
        return;
    chooser = std::make_unique<juce::FileChooser> ("Select a directory", juce::File(), "*.qntl");
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                          [this] (const juce::FileChooser& c) {
        const auto chosen = c.getResult();
        if (chosen == juce::File())
            return;
        // The chooser warned about the name typed; the extension may change it, so a file
        // that is then overwritten is confirmed first.
        const auto final = chosen.withFileExtension (listExtension);
        if (final != chosen && final.exists())
        {
            juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Select a directory",
                                                "\"" + final.getFileName() + "\" exists. Replace it?", {}, {}, nullptr,
                                                juce::ModalCallbackFunction::create ([this, final] (int ok) {
                                                    if (ok != 0)
                                                        exportList (final);
                                                }));
            return;
        }
        exportList (final);
    });
}

void CurrentBookmarkList::askImportList()
{
    chooser = std::make_unique<juce::FileChooser> (getCaption ("IMPORT_LIST_FROM_HD_POPUP_TITLE"), juce::File(), "*.qntl");
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::canSelectDirectories,
                          [this] (const juce::FileChooser& c) {
        const auto chosen = c.getResult();
        if (chosen == juce::File())
            return;
        if (const auto failure = importList (chosen); failure.isNotEmpty())
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, getCaption ("IMPORT_LIST_FROM_HD_POPUP_TITLE"),
                                                    failure);
    });
}

void CurrentBookmarkList::deleteList()
{
    if (hasCurrentList() && folder.isAChildOf (LibraryPaths::bookmarkListsFolder()))
        folder.deleteRecursively (false);
}

juce::File CurrentBookmarkList::exportList (const juce::File& chosen) const
{
    if (! hasCurrentList() || chosen == juce::File())
        return {};
    const auto target = chosen.withFileExtension (listExtension);

    juce::ZipFile::Builder builder;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
        builder.addFile (entry.getFile(), 9, entry.getFile().getRelativePathFrom (folder).replaceCharacter ('\\', '/'));

    // Written beside the target, then renamed over it: a failed export leaves the old file.
    juce::TemporaryFile temporary (target);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk() || ! builder.writeToStream (out, nullptr))
            return {};
        out.flush();
        if (out.getStatus().failed())
            return {};
    }
    return temporary.overwriteTargetFileWithTemporary() ? target : juce::File();
}

juce::String CurrentBookmarkList::importList (const juce::File& chosen)
{
    if (! chosen.exists())
        return "there is nothing at " + chosen.getFullPathName();
    const auto name = chosen.getFileNameWithoutExtension();
    const auto destination = listFolder (name);
    if (destination == juce::File())
        return "\"" + chosen.getFileName() + "\" cannot name a list";
    LibraryPaths::bookmarkListsFolder().createDirectory();

    if (chosen.isDirectory())
    {
        destination.createDirectory();
        addMissingFiles (chosen, destination);
    }
    else
    {
        // Unpacked aside first: an archive that fails changes no list.
        const auto scratch = LibraryPaths::bookmarkListsFolder().getChildFile (
            ".import-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        const auto unpacked = SafeArchive::extract (chosen, scratch);
        if (! unpacked)
            return unpacked.failure;
        destination.createDirectory();
        addMissingFiles (scratch, destination);
        scratch.deleteRecursively (false);
    }

    loadList (destination);
    return {};
}

void CurrentBookmarkList::addToList (int position, const Bookmark& bookmark)
{
    const auto list = listFolder (listNames[position]);
    if (list == juce::File() || ! list.isDirectory() || ! bookmark.file.existsAsFile())
        return;
    juce::MemoryBlock data;
    if (bookmark.file.loadFileAsData (data))
        FileReplacement::replaceWithData (listBookmarksFolder (list).getChildFile (bookmark.file.getFileName()), data.getData(), data.getSize());
    if (list.getFullPathName().equalsIgnoreCase (folder.getFullPathName()))
        reloadList();
}

void CurrentBookmarkList::deleteListBookmark (int position)
{
    if (! juce::isPositiveAndBelow (position, bookmarks.size()))
        return;
    BookmarksManager::getInstance()->deleteBookmark (bookmarks[position], false);
    reloadList();
}

void CurrentBookmarkList::removeCurrentFromList()
{
    const auto current = BookmarksManager::getInstance()->getCurrentBookmark();
    for (const auto& bookmark : bookmarks)
        if (bookmark.file.getFullPathName().equalsIgnoreCase (current.file.getFullPathName()))
        {
            BookmarksManager::getInstance()->deleteBookmark (current, false);
            reloadList();
            return;
        }
}

juce::Array<juce::File> CurrentBookmarkList::findListCopies (const juce::String& fileName)
{
    juce::Array<juce::File> copies;
    for (const auto& entry : juce::RangedDirectoryIterator (LibraryPaths::bookmarkListsFolder(), false, "*.qntl",
                                                           juce::File::findDirectories))
        if (const auto copy = entry.getFile().getChildFile ("Bookmarks").getChildFile (fileName); copy.existsAsFile())
            copies.add (copy);
    return copies;
}
