#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "bookmarks/Bookmark.h"

#include <functional>
#include <memory>

/** The bookmark lists and the current one. A list named N is the folder "N.qntl" in the
    bookmark lists folder, holding "Contents/PkgInfo" and a "Bookmarks" folder of copies of
    bookmark files (a bookmark is recognised everywhere by its file name). Lists are
    exported as ZIP archives of that folder and imported from one or from a folder through
    BookmarkListImport, which takes only the list's own files. Every name that comes from
    the user or from outside is joined to its folder through SafePath. Message thread.
*/
class CurrentBookmarkList
{
public:
    CurrentBookmarkList() = default;
    ~CurrentBookmarkList();

    static CurrentBookmarkList* getInstance();
    static CurrentBookmarkList* getInstanceWithoutCreating() noexcept { return instance; }
    static void deleteInstance();

    juce::StringArray readListNames();
    /** The folder of the list named so, or an invalid file (and why, when asked) when the
        name cannot be a list's. */
    static juce::File listFolder (const juce::String& name, juce::String* why = nullptr);
    /** Its "Bookmarks" child, created when missing and the list folder exists. */
    static juce::File listBookmarksFolder (const juce::File& list);

    void loadList (const juce::File& list);
    void loadListByName (const juce::String& name) { loadList (listFolder (name)); }
    void loadListByIndex (int position) { loadListByName (listNames[position]); }
    void reloadList() { loadList (folder); }
    bool hasCurrentList() const { return folder != juce::File() && folder.exists(); }
    juce::String currentListName() const { return folder.getFileNameWithoutExtension(); }
    const juce::File& getFolder() const noexcept { return folder; }
    const juce::Array<Bookmark>& getBookmarks() const noexcept { return bookmarks; }
    juce::StringArray listBookmarkNames() const;

    void selectListBookmark (int position);
    void previousListBookmark();
    void nextListBookmark();

    /** Makes the list folder with its marker, then loads it. */
    void createList (const juce::File& list);
    /** A new list named so (a taken name gets a number in brackets): created and loaded,
        or with saveAs, a copy of the current list (which stays current). Returns the new
        list's name; saving as without a current list creates nothing. A name that cannot be
        a list's gives an empty name, creates nothing and says why, when asked. Saving as
        copies only the list's own files. */
    juce::String createNamedList (const juce::String& name, bool saveAs, juce::String* why = nullptr);
    /** The naming dialog ("New Bookmark List", or "Save Current List As..."; a name
        field holding "my bookmark list"); OK creates the list (or the copy) as
        createNamedList does. done is told the new list's name, empty when cancelled.
        Asynchronous. */
    void askListName (bool saveAs, std::function<void (const juce::String&)> done = {});
    /** The export chooser; the archive goes where the user says, with ".qntl". */
    void askExportList();
    /** The import chooser, then importListAsync; a failure is shown. */
    void askImportList();

    /** Deletes the current list's folder when it exists. */
    void deleteList();

    /** Writes the current list as an archive of its own files (BookmarkListImport::listFiles:
        no link followed); the extension becomes ".qntl". Returns the file written, or an
        invalid file when it failed (nothing is left half-written). */
    juce::File exportList (const juce::File& chosen) const;
    /** Installs an exported archive or a list folder as a list and loads it; a list of
        that name keeps its files and gains only those it lacks. Returns why it failed, or
        empty. Works on the calling thread: the player imports with importListAsync. */
    juce::String importList (const juce::File& chosen);
    /** importList with the copying on a worker thread, one import after the other; once
        it has ended, the list is loaded and done is told why it failed (or empty), on the
        message thread. Neither happens when this object is deleted first. */
    void importListAsync (const juce::File& chosen, std::function<void (const juce::String&)> done = {});

    /** Copies the bookmark's file (a regular file, not followed through a link) into the
        list at that position; returns why it could not, or empty. */
    juce::String addToList (int position, const Bookmark& bookmark);
    void deleteListBookmark (int position);
    void removeCurrentFromList();

    /** Every list's file of that name. */
    static juce::Array<juce::File> findListCopies (const juce::String& fileName);

    /** The first name not taken in folder: prefix + suffix, else prefix followed by "(2)",
        "(3)"... (a prefix that ends in a bracketed number counts on from it). Joined
        through SafePath: an invalid file (and why, when asked) when the name is refused. */
    static juce::File freeChildFile (const juce::File& folder, const juce::String& prefix, const juce::String& suffix,
                                     juce::String* why = nullptr);

    static constexpr const char* listExtension = ".qntl";
    /** The export chooser: one file to save, asking before it replaces one that exists. */
    static constexpr int exportChooserFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                              | juce::FileBrowserComponent::warnAboutOverwriting;

private:
    class ImportJob;

    static CurrentBookmarkList* instance;

    std::unique_ptr<juce::FileChooser> chooser;
    /** One worker, made at the first import; deleting it stops the import under way. */
    std::unique_ptr<juce::ThreadPool> importer;
    juce::StringArray listNames;
    juce::Array<Bookmark> bookmarks;
    juce::File folder;
    int index = -1;

    JUCE_DECLARE_WEAK_REFERENCEABLE (CurrentBookmarkList)
    JUCE_DECLARE_NON_COPYABLE (CurrentBookmarkList)
};
