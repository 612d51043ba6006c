#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "bookmarks/Bookmark.h"
#include "pieces/ui/library/ButtonQuintaraLib.h"
#include "pieces/ui/library/LibraryMenu.h"
#include "views/MonitoringLookAndFeel.h"

/** The player's menu bar: the library button (composer / title of the open piece) with
    the library menu, the logo, and the bookmark tab with the bookmark menu and the arrows
    that step through the open piece's bookmarks or the current list. It also answers the
    bookmark shortcuts of the windows that hand it their keys: "-" and the keypad's minus
    step forward, "=" and the keypad's plus back. Those windows ask their section keys
    first, so a top row that types "-" (a French keyboard's) keeps its section.

    Menu ids: the commands 1 to 9; then one range each for the open piece's bookmarks, the
    lists and the current list's bookmarks, wide enough that they never meet (a range
    lists no more rows than it has ids). A result is checked against what is there when it
    arrives. Message thread.
*/
class QuinMenuBarComponent : public juce::Component,
                             public juce::ChangeListener,
                             public juce::ActionListener,
                             public juce::Button::Listener
{
public:
    QuinMenuBarComponent();
    ~QuinMenuBarComponent() override;

    void resized() override;

    void refreshTab();
    void updateLibraryButtonText();
    /** 0: no arrows; 1: the list's; 2: the piece's. */
    void setNavigationMode (int mode);

    juce::PopupMenu buildBookmarkMenu();
    void showBookmarkMenu();
    void onBookmarkMenuResult (int result);
    /** Told of each bookmark menu showBookmarkMenu builds, before it is shown. */
    std::function<void (const juce::PopupMenu&)> onBookmarkMenuShown;

    /** The deletion dialogs for a piece bookmark; answered, when given, is called once the
        user has answered and the deletion (if any) is done. */
    void confirmDeleteFromPiece (const Bookmark& bookmark, std::function<void()> answered = {});
    /** The list chooser; done gets the chosen list's position, or -1. */
    void chooseList (std::function<void (int)> done);
    void saveCurrentToList();

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void actionListenerCallback (const juce::String& message) override;
    void buttonClicked (juce::Button*) override;

    LibraryMenu& getLibraryMenu() noexcept { return libraryMenu; }

    enum MenuIds
    {
        createListId = 1,
        saveListAsId = 2,
        deleteListId = 3,
        exportListId = 4,
        importListId = 5,
        createBookmarkId = 6,
        deleteBookmarkId = 7,
        overwriteBookmarkId = 8,
        saveToListId = 9,
        pieceBookmarkIds = 10000,
        listIds = 100000,
        listBookmarkIds = 200000,
        rangeSize = 90000
    };

    static constexpr const char* deleteFromPieceAction = "DELETE_BOOKMARK_FROM_PIECE";
    static constexpr const char* deleteFromListAction = "DELETE_BOOKMARK_FROM_LIST";

    static constexpr juce::uint32 listTextColour = 0xFFFFEA97;
    static constexpr juce::uint32 buttonColour = 0xFF232A30;

    juce::TextButton libraryButton, bookmarkTab;
    ButtonQuintaraLib logoButton;
    juce::DrawableButton piecePrevious { "go previous bookmark", juce::DrawableButton::ImageRaw },
        pieceNext { "go next bookmark", juce::DrawableButton::ImageRaw },
        listPrevious { "go previous bookmark", juce::DrawableButton::ImageRaw },
        listNext { "go next bookmark", juce::DrawableButton::ImageRaw };

private:
    /** Gives the command table the bookmark keys: the steps, the menu's items, the menus. */
    void bindCommands();
    bool currentIsInList() const;
    /** Asks the new list's name and loads the list it makes. */
    void createList();
    void confirmDeleteList();
    void stepBookmark (bool forward);
    int itemHeight() const { return (int) (0.9 * getHeight()); }

    MonitoringLookAndFeel barLookAndFeel;
    LibraryMenu libraryMenu;
    juce::PopupMenu::Options menuOptions;

    JUCE_DECLARE_NON_COPYABLE (QuinMenuBarComponent)
};
