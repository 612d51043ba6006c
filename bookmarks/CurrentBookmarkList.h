#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "bookmarks/Bookmark.h"

#include <functional>
#include <memory>

/** The bookmark lists and the current one. A list named N is the folder "N.qntl" in the
    bookmark lists folder, holding "Contents/PkgInfo" and a "Bookmarks" folder of copies of
    bookmark files (a bookmark is recognised everywhere by its file name). Lists are
    exported as ZIP archives of that folder and imported from one (through SafeArchive) or
    from a folder. Message thread.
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
    static juce::File listFolder (const juce::String& name);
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
        list's name; saving as without a current list creates nothing. */
    juce::String createNamedList (const juce::String& name, bool saveAs);
    /** The naming dialog ("New Bookmark List", or "Save Current List As..."; a name
        field holding "my bookmark list"); OK creates the list (or the copy) as
        createNamedList does. done is told the new list's name, empty when cancelled.
        Asynchronous. */
    void askListName (bool saveAs, std::function<void (const juce::String&)> done = {});
    /** The export chooser; the archive goes where the user says, with ".qntl". */
    void askExportList();
    /** The import chooser, then importList. */
    void askImportList();

    /** Deletes the current list's folder when it exists. */
    void deleteList();

    /** Writes the current list as an archive; the extension becomes ".qntl". Returns the
        file written, or an invalid file when it failed (nothing is left half-written). */
    juce::File exportList (const juce::File& chosen) const;
    /** Installs an exported archive or a list folder as a list and loads it; a list of
        that name keeps its files and gains only those it lacks. Returns why it failed, or
        empty. */
    juce::String importList (const juce::File& chosen);

    void addToList (int position, const Bookmark& bookmark);
    void deleteListBookmark (int position);
    void removeCurrentFromList();

    /** Every list's file of that name. */
    static juce::Array<juce::File> findListCopies (const juce::String& fileName);

    static constexpr const char* listExtension = ".qntl";

private:
    static CurrentBookmarkList* instance;

    std::unique_ptr<juce::FileChooser> chooser;
    juce::StringArray listNames;
    juce::Array<Bookmark> bookmarks;
    juce::File folder;
    int index = -1;

    JUCE_DECLARE_NON_COPYABLE (CurrentBookmarkList)
};
