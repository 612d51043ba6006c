/*
 * Keeps bookmark lists as folders on disk and holds one of them in memory as a sorted array with a
 * selected position. loadList is where the array and its folder are set together, so creating,
 * importing, adding and removing come back to it to bring memory in line with the disk. Choosing,
 * stepping through and deleting bookmarks are handed to BookmarksManager, which works on the
 * player and the files. Imports started from the chooser copy on a worker thread and touch the
 * lists again in a message posted to the message thread. Positions into the list names count in
 * the result of the last readListNames, so that call comes first.
 */
#include "bookmarks/CurrentBookmarkList.h"

#include "bookmarks/BookmarkListImport.h"
#include "bookmarks/BookmarksManager.h"
#include "core/DecimalText.h"
#include "core/FileReplacement.h"
#include "core/FolderListing.h"
#include "core/SafePath.h"
#include "localisation/Captions.h"
#include "pieces/LibraryPaths.h"

#include <algorithm>
#include <limits>

// Null until getInstance first makes the object, and null again once that object is destroyed.
CurrentBookmarkList* CurrentBookmarkList::instance = nullptr;

namespace
{
// loadList's filter. Empty names are refused before a path is built from them.
bool pieceExists (const Bookmark& bookmark)
{
    if (bookmark.piece.composerName.isEmpty() || bookmark.piece.pieceName.isEmpty())
        return false;
    const auto folder = LibraryPaths::pieceFolder (bookmark.piece);
    return folder != juce::File() && folder.isDirectory();
}
} // namespace

/** Imports on the worker; the outcome goes back to the message thread. */
class CurrentBookmarkList::ImportJob : public juce::ThreadPoolJob
{
public:
    // The owner is held by weak reference because an import can outlast it. The pool runs the job
    // later, so source and destination are copies.
    ImportJob (CurrentBookmarkList& owner, const juce::File& source, const juce::File& destination,
               std::function<void (const juce::String&)> done)
        : juce::ThreadPoolJob ("bookmark list import"), owner (&owner), source (source), destination (destination),
          done (std::move (done))
    {
    }

    JobStatus runJob() override
    {
        // shouldExit turns true when the pool is told to stop, which lets a long copy be
        // abandoned.
        const auto outcome = BookmarkListImport::run (source, destination, [this] { return shouldExit(); });
        // Captures copies rather than this: the pool deletes the job after runJob returns,
        // possibly before the message is delivered.
        juce::MessageManager::callAsync ([owner = owner, destination = destination, failure = outcome.failure, done = done] {
            // The weak reference is read on the message thread, where the owner lives. Null means
            // the lists have gone, so neither the load nor done takes place.
            auto* lists = owner.get();
            if (lists == nullptr)
                return;
            // After a failure the list that was current stays loaded. On success it is loaded
            // before done runs, so done already sees the new list.
            if (failure.isEmpty())
                lists->loadList (destination);
            if (done)
                done (failure);
        });
        return jobHasFinished;
    }

private:
    juce::WeakReference<CurrentBookmarkList> owner;
    const juce::File source, destination;
    const std::function<void (const juce::String&)> done;
};

CurrentBookmarkList::~CurrentBookmarkList()
{
    // Stops the worker before the rest of the object is taken down.
    importer.reset();
    // The constructor is public, so an object made outside getInstance can be destroyed without
    // clearing the shared one.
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
    // The destructor resets instance, so a later getInstance makes a new object, and a second call
    // here deletes null, which does nothing.
    delete instance;
}

// Refreshes the cached names that loadListByIndex and addToList index into. A position taken from
// an older result may point to another list after this call.
juce::StringArray CurrentBookmarkList::readListNames()
{
    listNames.clear();
    FolderListing::Options lists;
    // Lists are folders, so plain files that happen to have the extension are left out.
    lists.files = lists.hidden = false;
    lists.suffixes = { listExtension };
    for (const auto& entry : FolderListing::list (LibraryPaths::bookmarkListsFolder(), lists))
        listNames.add (entry.name.dropLastCharacters ((int) std::strlen (listExtension)));
    return listNames;
}

juce::File CurrentBookmarkList::listFolder (const juce::String& name, juce::String* why)
{
    if (! LibraryPaths::isSafeFolderName (name, (int) std::strlen (listExtension)))
    {
        // The name is cut to 60 characters to keep the message short however long the input was.
        if (why != nullptr)
            *why = "\"" + name.substring (0, 60) + "\" cannot name a folder";
        return {};
    }
    return SafePath::join (LibraryPaths::bookmarkListsFolder(), name + listExtension, SafePath::Depth::singleName, why);
}

juce::File CurrentBookmarkList::freeChildFile (const juce::File& folder, const juce::String& prefix, const juce::String& suffix,
                                               juce::String* why)
{
    // An invalid file here means that the name was refused, not that it was taken, so numbering is
    // not tried.
    auto candidate = SafePath::join (folder, prefix + suffix, SafePath::Depth::singleName, why);
    if (candidate == juce::File() || ! candidate.exists())
        return candidate;

    // Numbered as juce::File::getNonexistentChildFile numbers in brackets.
    auto stem = prefix;
    // The loop increments before use, so a taken "songs.qntl" is followed by "songs(2).qntl".
    int number = 1;
    if (stem.trim().endsWithChar (')'))
    {
        const auto open = stem.lastIndexOfChar ('('), close = stem.lastIndexOfChar (')');
        // For the prefix "take(4)", open is 4 and close is 6, the digits are "4" and the stem
        // becomes "take", so the next try is "take(5)". With open > 0 the stem cannot become
        // empty: "(3)" is kept whole and leads to "(3)(2)".
        if (open > 0 && close > open && stem.substring (open + 1, close).containsOnly ("0123456789"))
        {
            number = DecimalText::toInt (stem.substring (open + 1, close));
            stem = stem.substring (0, open);
        }
    }
    // Stops before ++number could overflow, also when the bracketed number was already the largest
    // int.
    while (number < std::numeric_limits<int>::max())
    {
        candidate = SafePath::join (folder, stem + "(" + juce::String (++number) + ")" + suffix, SafePath::Depth::singleName, why);
        if (candidate == juce::File() || ! candidate.exists())
            return candidate;
    }
    if (why != nullptr)
        *why = "every numbered name is taken";
    return {};
}

juce::File CurrentBookmarkList::listBookmarksFolder (const juce::File& list)
{
    const auto bookmarksFolder = list.getChildFile ("Bookmarks");
    // createDirectory makes missing parents too, so without this test asking for the path of a
    // missing list would create that list.
    if (list.isDirectory())
        bookmarksFolder.createDirectory();
    return bookmarksFolder;
}

// reloadList passes the member folder itself, so list may refer to it: folder must not be changed
// before list has been read. An invalid or missing folder is accepted and gives an empty array.
void CurrentBookmarkList::loadList (const juce::File& list)
{
    bookmarks.clear();
    if (list != juce::File() && list.isDirectory())
    {
        FolderListing::Options bookmarkFiles;
        bookmarkFiles.folders = bookmarkFiles.hidden = false;
        bookmarkFiles.suffixes = { ".qntb" };
        // A bookmark whose piece is not on disk is left out of the array, while its file stays in
        // the list.
        for (const auto& file : FolderListing::files (listBookmarksFolder (list), bookmarkFiles))
            if (auto bookmark = Bookmark::fromFile (file); pieceExists (bookmark))
                bookmarks.add (bookmark);
    }

    // Names that differ only in case compare as equal and keep the order in which they were read.
    std::stable_sort (bookmarks.begin(), bookmarks.end(), [] (const Bookmark& a, const Bookmark& b) {
        return a.fullName().compareIgnoreCase (b.fullName()) < 0;
    });
    folder = list;
    // The old position means nothing in the new array. Until selectListBookmark sets one, previous
    // and next do nothing.
    index = -1;
}

juce::StringArray CurrentBookmarkList::listBookmarkNames() const
{
    // Same order as bookmarks, so a row in this result is a valid position for selectListBookmark.
    juce::StringArray names;
    for (const auto& bookmark : bookmarks)
        names.add (bookmark.fullName());
    return names;
}

void CurrentBookmarkList::selectListBookmark (int position)
{
    if (! juce::isPositiveAndBelow (position, bookmarks.size()))
        return;
    // Set before applying, so that previous and next continue from here.
    index = position;
    BookmarksManager::getInstance()->applyBookmark (bookmarks[position]);
}

void CurrentBookmarkList::previousListBookmark()
{
    const int count = bookmarks.size();
    if (index < 0 || index >= count)
        return;
    // Wraps around: with three bookmarks, position 0 goes to 2.
    selectListBookmark (index == 0 ? count - 1 : index - 1);
}

void CurrentBookmarkList::nextListBookmark()
{
    const int count = bookmarks.size();
    // Also returns for an empty list, which keeps the remainder below from dividing by zero.
    if (index < 0 || index >= count)
        return;
    selectListBookmark ((index + 1) % count);
}

void CurrentBookmarkList::createList (const juce::File& list)
{
    // createDirectory succeeds for a folder that exists, so an existing list is simply given its
    // marker and loaded.
    if (list == juce::File() || ! list.createDirectory())
        return;
    const auto marker = list.getChildFile ("Contents").getChildFile ("PkgInfo");
    marker.getParentDirectory().createDirectory();
    // Four bytes, without the string's terminating zero.
    FileReplacement::replaceWithData (marker, "BNDL", 4);
    listBookmarksFolder (list);
    loadList (list);
}

juce::String CurrentBookmarkList::createNamedList (const juce::String& name, bool saveAs, juce::String* why)
{
    // Called for its check alone: a refused name returns before the lists folder is made.
    if (listFolder (name, why) == juce::File())
        return {};
    LibraryPaths::bookmarkListsFolder().createDirectory();
    const auto destination = freeChildFile (LibraryPaths::bookmarkListsFolder(), name, listExtension, why);
    if (destination == juce::File())
        return {};

    if (! saveAs)
    {
        createList (destination);
    }
    else if (hasCurrentList())
    {
        // The copy takes what an import would: a link or a pipe in the list is not followed.
        // A copy that failed names no list: the caller shows why.
        if (const auto copied = BookmarkListImport::run (folder, destination); copied.failure.isNotEmpty())
        {
            if (why != nullptr)
                *why = copied.failure;
            return {};
        }
    }
    // This may differ from the name asked for: when "songs" is taken, the result is "songs(2)".
    return destination.getFileNameWithoutExtension();
}

void CurrentBookmarkList::askListName (bool saveAs, std::function<void (const juce::String&)> done)
{
    // Not leaked: the final true passed to enterModalState has the window deleted once it is
    // dismissed, after the callback has read its text field.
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
            juce::String why;
            name = createNamedList (typed, saveAs, &why);
            // An empty name covers a refused name as well as a copy that failed; why holds the
            // reason for either.
            if (name.isEmpty())
                juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, getCaption ("NEW_BOOKMARK_LIST_POPUP"),
                                                        "\"" + typed.substring (0, 60) + "\" cannot be the name of a list: " + why + ".");
        }
        // Runs after cancelling and after a failure too, with an empty name.
        if (done)
            done (name);
    }), true);
}

void CurrentBookmarkList::askExportList()
{
    if (! hasCurrentList())
        return;
    // Kept as a member because launchAsync returns at once and the chooser has to live until the
    // user answers.
    chooser = std::make_unique<juce::FileChooser> ("Select a directory", juce::File(), "*.qntl");
    chooser->launchAsync (exportChooserFlags, [this] (const juce::FileChooser& c) {
        const auto chosen = c.getResult();
        if (chosen == juce::File())
            return;
        // The chooser warned about the name typed; the extension may change it, so a file
        // that is then overwritten is confirmed first.
        const auto final = chosen.withFileExtension (listExtension);
        // Typing "songs" gives "songs.qntl", a file the chooser did not ask about. When the name
        // already had the extension, its own warning was enough.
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
    // Files and folders can both be chosen, since a list comes as an archive or as a plain list
    // folder.
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::canSelectDirectories,
                          [this] (const juce::FileChooser& c) {
        const auto chosen = c.getResult();
        if (chosen == juce::File())
            return;
        // Success needs no action here: the import job has loaded the list by then.
        importListAsync (chosen, [] (const juce::String& failure) {
            if (failure.isNotEmpty())
                juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                        getCaption ("IMPORT_LIST_FROM_HD_POPUP_TITLE"), failure);
        });
    });
}

void CurrentBookmarkList::deleteList()
{
    // isAChildOf is false for the lists folder itself, so that folder cannot be deleted here, nor
    // can a list loaded from elsewhere. The argument false keeps the deletion from following
    // symbolic links.
    if (hasCurrentList() && folder.isAChildOf (LibraryPaths::bookmarkListsFolder()))
        folder.deleteRecursively (false);
}

juce::File CurrentBookmarkList::exportList (const juce::File& chosen) const
{
    if (! hasCurrentList() || chosen == juce::File())
        return {};
    // Applied again for direct callers; a path that already has the extension is unchanged.
    const auto target = chosen.withFileExtension (listExtension);

    juce::Array<BookmarkListImport::Entry> entries;
    // listFiles returns the reason for a failure, so any text abandons the export.
    if (BookmarkListImport::listFiles (folder, entries).isNotEmpty())
        return {};
    juce::ZipFile::Builder builder;
    for (const auto& entry : entries)
    {
        juce::MemoryBlock data;
        // The builder owns the stream and reads it in writeToStream, after this loop, so the data
        // is moved into the stream instead of being left in the local block.
        if (BookmarkListImport::readFile (folder, entry.path, BookmarkListImport::maxBookmarkBytes, data))
            builder.addEntry (new juce::MemoryInputStream (std::move (data)), 9, entry.path, juce::Time::getCurrentTime());
    }

    // Built in memory (a list is a few small files), then replaced all at once: a full disk
    // or a kill leaves the old file.
    juce::MemoryOutputStream archive;
    if (! builder.writeToStream (archive, nullptr))
        return {};
    return FileReplacement::replaceWithData (target, archive.getData(), archive.getDataSize()) ? target : juce::File();
}

juce::String CurrentBookmarkList::importList (const juce::File& chosen)
{
    juce::String why;
    // The list takes its name from the file or folder chosen: "songs.qntl" gives the list "songs".
    // A taken name is not numbered as in createNamedList, so the import goes into the existing
    // list.
    const auto destination = listFolder (chosen.getFileNameWithoutExtension(), &why);
    if (destination == juce::File())
        return "\"" + chosen.getFileName() + "\" cannot name a list: " + why;
    if (const auto outcome = BookmarkListImport::run (chosen, destination); outcome.failure.isNotEmpty())
        return outcome.failure;
    loadList (destination);
    return {};
}

void CurrentBookmarkList::importListAsync (const juce::File& chosen, std::function<void (const juce::String&)> done)
{
    juce::String why;
    const auto destination = listFolder (chosen.getFileNameWithoutExtension(), &why);
    if (destination == juce::File())
    {
        // Here done runs before this method returns, unlike the outcome of a queued import.
        if (done)
            done ("\"" + chosen.getFileName() + "\" cannot name a list: " + why);
        return;
    }
    // A single thread makes imports wait for one another, so two of them do not write to the same
    // list at once.
    if (importer == nullptr)
        importer = std::make_unique<juce::ThreadPool> (1);
    // The argument true gives the job to the pool, which deletes it when it has finished.
    importer->addJob (new ImportJob (*this, chosen, destination, std::move (done)), true);
}

juce::String CurrentBookmarkList::addToList (int position, const Bookmark& bookmark)
{
    const auto list = listFolder (listNames[position]);
    if (list == juce::File() || ! list.isDirectory())
        return "there is no such list";
    if (bookmark.file == juce::File())
        return "the bookmark has no file";

    juce::String why;
    // The copy keeps the file's name, by which copies are recognised, so adding a bookmark again
    // replaces the earlier copy.
    const auto target = SafePath::join (listBookmarksFolder (list), bookmark.file.getFileName(), SafePath::Depth::singleName, &why);
    if (target == juce::File())
        return why;
    // The bookmark's own file, not a link or a pipe in its place.
    juce::MemoryBlock data;
    // Read completely before anything is written, so a file that cannot be read leaves an existing
    // copy in the list untouched.
    if (! BookmarkListImport::readFile (bookmark.file.getParentDirectory(), bookmark.file.getFileName(), BookmarkListImport::maxBookmarkBytes, data))
        return "\"" + bookmark.file.getFileName() + "\" is not a bookmark file that can be read";
    if (! FileReplacement::replaceWithData (target, data.getData(), data.getSize()))
        return "cannot write " + target.getFullPathName();
    // Another list's change does not show in memory. Reloading also drops the selected position.
    if (list.getFullPathName().equalsIgnoreCase (folder.getFullPathName()))
        reloadList();
    return {};
}

void CurrentBookmarkList::deleteListBookmark (int position)
{
    if (! juce::isPositiveAndBelow (position, bookmarks.size()))
        return;
    BookmarksManager::getInstance()->deleteBookmark (bookmarks[position], false);
    // The positions after the deleted bookmark have shifted, so the array is read again from disk.
    reloadList();
}

void CurrentBookmarkList::removeCurrentFromList()
{
    // A copy, because getCurrentBookmark returns a reference to the manager's own bookmark, which
    // deleting may change.
    const auto current = BookmarksManager::getInstance()->getCurrentBookmark();
    for (const auto& bookmark : bookmarks)
        if (bookmark.file.getFullPathName().equalsIgnoreCase (current.file.getFullPathName()))
        {
            BookmarksManager::getInstance()->deleteBookmark (current, false);
            reloadList();
            // reloadList has refilled the array this loop runs over, so the loop must not go on.
            return;
        }
}

juce::Array<juce::File> CurrentBookmarkList::findListCopies (const juce::String& fileName)
{
    juce::Array<juce::File> copies;
    // checkName returns the reason for a refusal; such a name has no copies.
    if (SafePath::checkName (fileName).isNotEmpty())
        return copies;
    // Joined to the lists folder itself: a list folder or "Bookmarks" that is a link out of
    // it names no copy.
    const auto lists = LibraryPaths::bookmarkListsFolder();
    FolderListing::Options listFolders;
    listFolders.files = false;
    listFolders.suffixes = { listExtension };
    // The joined path has three parts, such as "songs.qntl/Bookmarks/" and the file name, hence
    // relativePath instead of singleName. Lists without that file add nothing.
    for (const auto& entry : FolderListing::list (lists, listFolders))
        if (const auto copy = SafePath::join (lists, entry.name + "/Bookmarks/" + fileName, SafePath::Depth::relativePath);
            copy != juce::File() && copy.existsAsFile())
            copies.add (copy);
    return copies;
}
