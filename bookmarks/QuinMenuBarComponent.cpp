/*
 * Builds the player's menu bar and turns its clicks, menu results, row deletions and shortcut
 * commands into calls on BookmarksManager, CurrentBookmarkList and the dialogs. Menu rows carry an
 * id or an action with an index, and onBookmarkMenuResult or actionListenerCallback maps that
 * number back to a bookmark or list. The bar keeps no bookmark state of its own: refreshTab reads
 * the current bookmark and sets the tab's text, colour and arrows from it. Dialogs and menus
 * answer through callbacks that can outlive the bar, so these hold a SafePointer and test it
 * before touching the component.
 */
#include "bookmarks/QuinMenuBarComponent.h"

#include "localisation/CommandTable.h"

#include "bookmarks/BookmarksManager.h"
#include "bookmarks/CurrentBookmarkList.h"
#include "localisation/Captions.h"
#include "pieces/GlobalPieceLoader.h"
#include "pieces/LibraryPaths.h"
#include "pieces/ui/library/MenuItemDeletable.h"
#include "pieces/ui/library/UserDialogs.h"
#include "resources/Resources.h"

namespace
{
// The triangle is 8.4 wide and 12 high with its tip at half height, 6. For next the tip lies at x
// = 8.4 and points right; for previous it lies at x = 0 and points left.
std::unique_ptr<juce::Drawable> arrow (bool next, juce::uint32 colour)
{
    juce::Path triangle;
    if (next)
        triangle.addTriangle (0.0f, 0.0f, 8.4f, 6.0f, 0.0f, 12.0f);
    else
        triangle.addTriangle (8.4f, 0.0f, 0.0f, 6.0f, 8.4f, 12.0f);

    auto drawable = std::make_unique<juce::DrawablePath>();
    drawable->setPath (triangle);
    drawable->setFill (juce::Colour (colour));
    return drawable;
}

void setArrowPictures (juce::DrawableButton& button, bool next, juce::uint32 normal, juce::uint32 over, juce::uint32 down)
{
    // DrawableButton copies the images it is given, so these three may be destroyed when the
    // function returns.
    const auto a = arrow (next, normal), b = arrow (next, over), c = arrow (next, down);
    button.setImages (a.get(), b.get(), c.get());
}

/** The bar's commands are only for the open piece, the current list, or any time. */
bool pieceOpen()
{
    return GlobalPieceLoader::getInstance()->isPieceOpen();
}
} // namespace

QuinMenuBarComponent::QuinMenuBarComponent()
{
    setName ("menu bar");
    // The bar itself lets clicks through to what lies behind it, while its child buttons still
    // receive theirs.
    setInterceptsMouseClicks (false, true);

    libraryButton.setButtonText (getCaption ("BUTTON_COMPOSER_MUSIC_FILE"));
    bookmarkTab.setButtonText (getCaption ("BOOKMARK_TAB_DEFAULT_TEXT"));
    const auto logo = getResourceImage ("quintaraLogoWhite_png");
    logoButton.setImages (false, true, true, logo, 1.0f, {}, logo, 1.0f, {}, logo, 1.0f, {});

    // The casts give the initialiser list one element type, as the three buttons are of different
    // classes.
    for (juce::Button* button : { (juce::Button*) &libraryButton, (juce::Button*) &logoButton, (juce::Button*) &bookmarkTab })
    {
        // Reacting on the press rather than the release makes the menus open as soon as the mouse
        // goes down.
        button->setTriggeredOnMouseDown (true);
        button->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight
                                   | juce::Button::ConnectedOnBottom);
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (buttonColour));
        button->setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        button->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        button->addListener (this);
        addAndMakeVisible (button);
    }
    libraryButton.setLookAndFeel (&barLookAndFeel);
    bookmarkTab.setLookAndFeel (&barLookAndFeel);

    setArrowPictures (piecePrevious, false, 0xFFACB6BF, 0xFFB8DDFF, 0xFFC8EEFF);
    setArrowPictures (pieceNext, true, 0xFFACB6BF, 0xFFB8DDFF, 0xFFC8EEFF);
    setArrowPictures (listPrevious, false, 0xFFE2CF80, 0xFFFFEB98, 0xFFFFEBC8);
    setArrowPictures (listNext, true, 0xFFE2CF80, 0xFFFFEB98, 0xFFFFEBC8);
    for (auto* arrowButton : { &piecePrevious, &pieceNext, &listPrevious, &listNext })
    {
        arrowButton->addListener (this);
        // Added without being made visible: the arrows stay hidden until refreshTab picks a
        // navigation mode.
        addChildComponent (arrowButton);
    }

    libraryMenu.setLookAndFeel (&barLookAndFeel);

    GlobalPieceLoader::getInstance()->addChangeListener (this);
    BookmarksManager::getInstance()->addChangeListener (this);
    updateLibraryButtonText();
    bindCommands();
}

QuinMenuBarComponent::~QuinMenuBarComponent()
{
    // The bound commands capture a raw this, so they must be gone before the bar is. The
    // singletons are fetched without creating them, because at shutdown they may already have been
    // destroyed and should not come back to life just to drop a listener.
    if (auto* commands = CommandTable::getInstanceWithoutCreating())
        commands->unbind (this);
    // An open bookmark menu has rows that report to this bar and draws with barLookAndFeel, so it
    // is closed while both still exist.
    juce::PopupMenu::dismissAllActiveMenus();
    if (auto* loader = GlobalPieceLoader::getInstanceWithoutCreating())
        loader->removeChangeListener (this);
    if (auto* manager = BookmarksManager::getInstanceWithoutCreating())
        manager->removeChangeListener (this);
    // Members are destroyed in reverse order of declaration, so barLookAndFeel goes before these
    // public buttons. They have to let go of it here, as JUCE expects no component to be using a
    // look-and-feel when it is deleted.
    libraryButton.setLookAndFeel (nullptr);
    bookmarkTab.setLookAndFeel (nullptr);
}

//==============================================================================
void QuinMenuBarComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    // The third is kept as a double and cut to whole pixels per button. The logo starts one pixel
    // early and is two wider, which covers rounding gaps: at width 1000 the library button ends at
    // 333, the logo spans 332 to 667 and the tab starts at 666.
    const double t = w / 3.0;
    const int a = (int) t;

    libraryButton.setBounds (0, 0, a, h);
    logoButton.setBounds ((int) (t - 1), 0, (int) (t + 2), h);
    bookmarkTab.setBounds ((int) (2 * t), 0, a, h);

    // The menu follows the bar's size: rows are nine tenths of its height, so 35 gives 31 after
    // truncation, and the menu is at least as wide as the tab. showBookmarkMenu uses these
    // options, so they must be rebuilt on each resize.
    menuOptions = juce::PopupMenu::Options().withStandardItemHeight (itemHeight()).withMinimumWidth (a);

    const auto tab = bookmarkTab.getBounds();
    piecePrevious.setBounds (tab.getX() + 4, tab.getY() + 5, tab.getHeight(), tab.getHeight() - 10);
    pieceNext.setBounds (tab.getX() + 6 + tab.getWidth() - tab.getHeight(), tab.getY() + 5, tab.getHeight(), tab.getHeight() - 10);
    // The list arrows lie exactly on the piece arrows. This works because setNavigationMode shows
    // at most one pair at a time.
    listPrevious.setBounds (piecePrevious.getBounds());
    listNext.setBounds (pieceNext.getBounds());
}

//==============================================================================
bool QuinMenuBarComponent::currentIsInList() const
{
    // Where the file lies decides whether a bookmark belongs to a list: anything below the lists
    // folder counts, at any depth. A bookmark without a file is in no list.
    const auto& current = BookmarksManager::getInstance()->getCurrentBookmark();
    return current.file != juce::File() && current.file.isAChildOf (LibraryPaths::bookmarkListsFolder());
}

void QuinMenuBarComponent::refreshTab()
{
    const auto& current = BookmarksManager::getInstance()->getCurrentBookmark();
    // An empty name stands for no current bookmark, so the tab returns to its default caption in
    // white and both pairs of arrows disappear.
    if (current.name.isEmpty())
    {
        bookmarkTab.setButtonText (getCaption ("BOOKMARK_TAB_DEFAULT_TEXT"));
        bookmarkTab.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        bookmarkTab.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        setNavigationMode (0);
        return;
    }

    // A list bookmark shows the list's name first and uses the list colour and the list arrows:
    // "Bar 12" in the list "Warmups" reads "Warmups / Bar 12". Any other bookmark shows its bare
    // name in white with the piece arrows.
    const bool inList = currentIsInList();
    const auto colour = juce::Colour (inList ? listTextColour : 0xFFFFFFFF);
    bookmarkTab.setButtonText (inList ? CurrentBookmarkList::getInstance()->currentListName() + " / " + current.name
                                      : current.name);
    bookmarkTab.setColour (juce::TextButton::textColourOffId, colour);
    bookmarkTab.setColour (juce::TextButton::textColourOnId, colour);
    setNavigationMode (inList ? 1 : 2);
}

void QuinMenuBarComponent::updateLibraryButtonText()
{
    const auto& id = GlobalPieceLoader::getInstance()->getCurrentPiece();
    const auto folder = LibraryPaths::pieceFolder (id);
    // The folder is looked up on disk at each update, so with no piece, or with one whose folder
    // has gone, the button falls back to its general caption.
    if (folder == juce::File() || ! folder.isDirectory())
    {
        libraryButton.setButtonText (getCaption ("BUTTON_COMPOSER_MUSIC_FILE"));
        return;
    }

    juce::String title = id.pieceName;
    // A user's piece shows its name as it stands. For other pieces the name is split and put
    // together again as title, space, detail.
    if (! id.isUser)
    {
        const auto parts = LibraryPaths::splitPieceName (id.pieceName);
        title = parts.title + " " + parts.detail;
    }
    libraryButton.setButtonText (id.composerName + " / " + title);
}

void QuinMenuBarComponent::setNavigationMode (int mode)
{
    // A mode outside 0 to 2 is ignored and leaves the arrows as they are. Mode 0 matches none of
    // the tests below, so it hides all four.
    if (mode < 0 || mode > 2)
        return;
    listPrevious.setVisible (mode == 1);
    listNext.setVisible (mode == 1);
    piecePrevious.setVisible (mode == 2);
    pieceNext.setVisible (mode == 2);
}

//==============================================================================
juce::PopupMenu QuinMenuBarComponent::buildBookmarkMenu()
{
    auto* manager = BookmarksManager::getInstance();
    auto* lists = CurrentBookmarkList::getInstance();
    // These three flags are a snapshot taken while the menu is built. The piece or the bookmark
    // can change while the menu is open, which is why onBookmarkMenuResult tests some of them
    // again.
    const bool open = pieceOpen();
    const bool stored = manager->isCurrentStored();
    const bool hasList = lists->hasCurrentList();

    juce::PopupMenu menu;
    menu.setLookAndFeel (&barLookAndFeel);

    // A section: its header, its rows (each with a delete button) or "(Empty)", and a
    // separator. JUCE never puts two separators in a row.
    auto addSection = [&] (const juce::String& header, const juce::StringArray& names, const char* action, int firstId) {
        menu.addSectionHeader (header);
        // The cap keeps a section's ids out of the next range: piece bookmarks end at 10000 +
        // 89999 = 99999 and the lists start at 100000; these end at 189999 and list bookmarks
        // start at 200000.
        for (int i = 0; i < juce::jmin (names.size(), (int) rangeSize); ++i)
        {
            // The row carries its action and its index besides the menu id. Choosing the row
            // returns firstId + i to onBookmarkMenuResult, while its delete button reaches
            // actionListenerCallback with the action and i, so both numbers must refer to the same
            // position in names.
            auto item = std::make_unique<MenuItemDeletable> (names[i], true, action, i);
            item->setIdealHeight (itemHeight());
            item->addActionListener (this);
            menu.addCustomItem (firstId + i, std::move (item), nullptr, names[i]);
        }
        // This placeholder is disabled and cannot be chosen, so its id of -1 does not arrive as a
        // result.
        if (names.isEmpty())
            menu.addItem (-1, getCaption ("EMPTY_BOOKMARK_ITEM"), false);
        menu.addSeparator();
    };

    // Without a current list its section is left out altogether, header included; a current list
    // with no bookmarks still gets its header and the placeholder. The piece section follows the
    // same rule with the open piece.
    if (hasList)
        addSection (lists->currentListName(), lists->listBookmarkNames(), deleteFromListAction, listBookmarkIds);
    if (open)
        addSection (getCaption ("MENU_PIECE_BOOKMARK_SECTION"), manager->listPieceBookmarks(), deleteFromPieceAction, pieceBookmarkIds);

    // The items that have a key show it.
    auto* commands = CommandTable::getInstance();
    auto addCommandItem = [&] (juce::PopupMenu& to, int itemId, CommandTable::Id command, bool enabled) {
        // The caption comes from the same table as the shortcut, but the item keeps its own menu
        // id, since onBookmarkMenuResult switches on MenuIds and not on command ids.
        juce::PopupMenu::Item item (getCaption (CommandTable::find (command)->captionKey));
        item.itemID = itemId;
        item.isEnabled = enabled;
        item.shortcutKeyDescription = commands->shortcutText (command);
        to.addItem (std::move (item));
    };

    addCommandItem (menu, createListId, CommandTable::newList, true);
    juce::PopupMenu load;
    load.setLookAndFeel (&barLookAndFeel);
    const auto listNames = lists->readListNames();
    // The id encodes the position in readListNames, so the third list gets 100002.
    // onBookmarkMenuResult reads the names again and checks the position before loading.
    for (int i = 0; i < juce::jmin (listNames.size(), (int) rangeSize); ++i)
        load.addItem (listIds + i, listNames[i]);
    menu.addSubMenu (getCaption ("MENU_LOAD_BOOKMARK_LIST"), load);
    menu.addItem (importListId, getCaption ("MENU_IMPORT_BOOKMARK_LIST"));
    addCommandItem (menu, exportListId, CommandTable::exportList, hasList);
    addCommandItem (menu, saveListAsId, CommandTable::saveListAs, hasList);
    addCommandItem (menu, deleteListId, CommandTable::deleteList, hasList);
    menu.addSeparator();
    addCommandItem (menu, createBookmarkId, CommandTable::newBookmark, open);
    addCommandItem (menu, deleteBookmarkId, CommandTable::deleteBookmark, stored && open);
    addCommandItem (menu, overwriteBookmarkId, CommandTable::overwriteBookmark, stored && open);
    addCommandItem (menu, saveToListId, CommandTable::saveBookmarkToList, stored && open);
    menu.addSeparator();
    return menu;
}

void QuinMenuBarComponent::showBookmarkMenu()
{
    // A menu still open (its row was just deleted) goes before the new one comes.
    juce::PopupMenu::dismissAllActiveMenus();
    // The hook is called before the test for a display, so it receives the menu even where none
    // can be shown.
    auto menu = buildBookmarkMenu();
    if (onBookmarkMenuShown)
        onBookmarkMenuShown (menu);
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return; // no screen to show it on
    // The result arrives after this method has returned, possibly when the bar is already gone;
    // the SafePointer is then null and the result is dropped.
    juce::Component::SafePointer<QuinMenuBarComponent> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options (menuOptions).withTargetComponent (&bookmarkTab),
                                [self] (int result) {
                                    if (self != nullptr)
                                        self->onBookmarkMenuResult (result);
                                });
}

void QuinMenuBarComponent::createList()
{
    juce::Component::SafePointer<QuinMenuBarComponent> self (this);
    CurrentBookmarkList::getInstance()->askListName (false, [self] (const juce::String& name) {
        // An empty name means that there is no new list to load. The tab is refreshed in either
        // case.
        if (name.isNotEmpty())
            CurrentBookmarkList::getInstance()->loadListByName (name);
        if (self != nullptr)
            self->refreshTab();
    });
}

void QuinMenuBarComponent::confirmDeleteList()
{
    auto* lists = CurrentBookmarkList::getInstance();
    if (! lists->hasCurrentList())
        return;
    juce::Component::SafePointer<QuinMenuBarComponent> self (this);
    // The name is read when the question is put, and deletion needs an answer of 1. Any other
    // answer changes nothing but still refreshes the tab.
    UserDialogs::get().confirm (getCaption ("POPUP_DELETE_LIST_WARNING") + " " + lists->currentListName() + "?",
                                getCaption ("POPUP_DELETE_LIST_WARNING_SECONDARY"), [self] (int answer) {
                                    if (answer == 1)
                                        CurrentBookmarkList::getInstance()->deleteList();
                                    if (self != nullptr)
                                        self->refreshTab();
                                });
}

void QuinMenuBarComponent::onBookmarkMenuResult (int result)
{
    auto* manager = BookmarksManager::getInstance();
    auto* lists = CurrentBookmarkList::getInstance();
    juce::Component::SafePointer<QuinMenuBarComponent> self (this);
    // The parameter pack swallows whatever arguments a caller passes, so the same lambda fits
    // callbacks with different signatures and can also be called with none.
    auto refresh = [self] (auto&&...) {
        if (self != nullptr)
            self->refreshTab();
    };

    switch (result)
    {
        // JUCE returns 0 when a menu is dismissed without a choice.
        case 0:
            break;
        case createListId:
            createList();
            break;
        case saveListAsId:
            lists->askListName (true, refresh);
            break;
        case deleteListId:
            confirmDeleteList();
            break;
        case exportListId:
            lists->askExportList();
            break;
        case importListId:
            lists->askImportList();
            break;
        case createBookmarkId:
            if (pieceOpen())
                manager->askNewBookmark (refresh);
            break;
        case deleteBookmarkId:
        {
            // Tested again because the bookmark or the piece may have changed since the item was
            // enabled.
            if (! manager->isCurrentStored() || ! pieceOpen())
                break;
            UserDialogs::get().confirm (getCaption ("POPUP_DELETE_BOOKMARK_WARNING") + " " + manager->getCurrentBookmark().name + "?",
                                        getCaption ("POPUP_DELETE_BOOKMARK_WARNING_SECONDARY"), [refresh] (int answer) {
                                            if (answer == 1)
                                            {
                                                BookmarksManager::getInstance()->deleteCurrentBookmark();
                                                // The list is read again after the deletion, not
                                                // before, so that it does not keep showing a
                                                // bookmark whose file has just gone.
                                                CurrentBookmarkList::getInstance()->reloadList();
                                            }
                                            refresh();
                                        });
            break;
        }
        case overwriteBookmarkId:
            manager->overwriteCurrentBookmark();
            break;
        case saveToListId:
            saveCurrentToList();
            break;
        default:
            // Taking the start of the range from the result gives back the row: 200003 is row 3 of
            // the current list. The ranges do not overlap, so the order of these tests does not
            // matter.
            if (result >= listBookmarkIds && result < listBookmarkIds + rangeSize)
            {
                lists->selectListBookmark (result - listBookmarkIds); // checked against the list as it is now
            }
            else if (result >= listIds && result < listIds + rangeSize)
            {
                const auto names = lists->readListNames();
                const int position = result - listIds;
                if (juce::isPositiveAndBelow (position, names.size()))
                {
                    lists->loadListByIndex (position);
                    // A current bookmark that lies in a list would otherwise stay on the tab
                    // beside the name of the newly loaded list. A bookmark of the piece does not
                    // depend on the list and is kept.
                    if (currentIsInList())
                        manager->clearCurrentBookmark();
                }
            }
            else if (result >= pieceBookmarkIds && result < pieceBookmarkIds + rangeSize)
            {
                manager->selectPieceBookmark (result - pieceBookmarkIds);
            }
            break;
    }

    // This runs as soon as the choice has been handed on. Actions that wait for a dialog bring the
    // tab up to date from their own callbacks.
    refreshTab();
}

//==============================================================================
void QuinMenuBarComponent::confirmDeleteFromPiece (const Bookmark& bookmark, std::function<void()> answered)
{
    // With no file there is nothing to ask, and answered is not called. A caller that relies on it
    // must test the file first, as actionListenerCallback does before it reopens the menu.
    if (bookmark.file == juce::File())
        return;

    juce::Component::SafePointer<QuinMenuBarComponent> self (this);
    // The order matters: the list is reloaded and the tab refreshed before answered runs, because
    // answered may rebuild the menu from that state. It runs after a refusal too.
    auto done = [self, answered] {
        CurrentBookmarkList::getInstance()->reloadList();
        if (self != nullptr)
            self->refreshTab();
        if (answered)
            answered();
    };

    // Copies in lists are found by file name. Without any, a plain confirmation is enough and the
    // deletion passes true; with some, the user gets three answers instead.
    if (CurrentBookmarkList::findListCopies (bookmark.file.getFileName()).isEmpty())
    {
        UserDialogs::get().confirm (getCaption ("POPUP_DELETE_BOOKMARK_WARNING") + " " + bookmark.name + "?",
                                    getCaption ("POPUP_DELETE_BOOKMARK_WARNING_SECONDARY"), [bookmark, done] (int answer) {
                                        if (answer == 1)
                                            BookmarksManager::getInstance()->deleteBookmark (bookmark, true);
                                        done();
                                    });
        return;
    }

    // Answer 1 deletes with true and answer 2 with false; any other answer deletes nothing. The
    // bookmark is captured by value, because the caller may have passed a reference to the current
    // bookmark, which can change before the answer comes.
    UserDialogs::get().yesNoCancel (getCaption ("POPUP_DELETE_BOOKMARK_FROM_PIECE_1") + " " + bookmark.name + " "
                                        + getCaption ("POPUP_DELETE_BOOKMARK_FROM_PIECE_2"),
                                    getCaption ("POPUP_DELETE_BOOKMARK_FROM_PIECE_SECONDARY"), [bookmark, done] (int answer) {
                                        if (answer == 1 || answer == 2)
                                            BookmarksManager::getInstance()->deleteBookmark (bookmark, answer == 1);
                                        done();
                                    });
}

void QuinMenuBarComponent::chooseList (std::function<void (int)> done)
{
    UserDialogs::get().choose (getCaption ("POPUP_NEW_BOOKMARK_LIST"), getCaption ("POPUP_NEW_BOOKMARK_LIST_SECONDARY"),
                               "BookmarkList", CurrentBookmarkList::getInstance()->readListNames(), false, {},
                               [done] (int result, const juce::String&, int index) {
                                   // A cancelled dialog gives result 0 and is turned into -1,
                                   // which no list position can equal. Otherwise index is the
                                   // position in the names read above.
                                   if (done)
                                       done (result == 0 ? -1 : index);
                               });
}

void QuinMenuBarComponent::saveCurrentToList()
{
    if (! BookmarksManager::getInstance()->isCurrentStored())
        return;

    juce::Component::SafePointer<QuinMenuBarComponent> self (this);
    chooseList ([self] (int position) {
        auto* lists = CurrentBookmarkList::getInstance();
        // The names are read again when the answer arrives, since the lists may have changed
        // meanwhile. The same test rejects the -1 of a cancelled choice.
        if (! juce::isPositiveAndBelow (position, lists->readListNames().size()))
            return;
        lists->addToList (position, BookmarksManager::getInstance()->getCurrentBookmark());
        if (self != nullptr)
            self->refreshTab();
    });
}

//==============================================================================
void QuinMenuBarComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The piece loader and the bookmark manager both report here and the sender is not told apart,
    // so both buttons are brought up to date for either one.
    refreshTab();
    updateLibraryButtonText();
}

void QuinMenuBarComponent::actionListenerCallback (const juce::String& message)
{
    const auto [command, index] = MenuItemDeletable::splitMessage (message);
    if (command == deleteFromPieceAction)
    {
        // The index is turned into a bookmark at once, before any dialog: by the time the user
        // answers, the same index could mean another row.
        const auto bookmark = BookmarksManager::getInstance()->pieceBookmark (index);
        juce::PopupMenu::dismissAllActiveMenus();
        // The menu comes back once the dialogs are answered, showing what is left.
        juce::Component::SafePointer<QuinMenuBarComponent> self (this);
        auto reopen = [self] {
            if (self != nullptr)
                self->showBookmarkMenu();
        };
        if (bookmark.file != juce::File())
            confirmDeleteFromPiece (bookmark, reopen);
        else
            reopen();
    }
    else if (command == deleteFromListAction)
    {
        // A row of the current list is deleted without a question, unlike one of the piece.
        // showBookmarkMenu then closes the old menu and opens one with fresh indexes.
        CurrentBookmarkList::getInstance()->deleteListBookmark (index);
        showBookmarkMenu();
    }
}

void QuinMenuBarComponent::buttonClicked (juce::Button* button)
{
    auto* manager = BookmarksManager::getInstance();
    auto* lists = CurrentBookmarkList::getInstance();

    if (button == &bookmarkTab)
        showBookmarkMenu();
    else if (button == &libraryButton)
    {
        // The height is set at each click because it follows the bar's current height.
        libraryMenu.setItemHeight (itemHeight());
        libraryMenu.showMenu (&libraryButton);
    }
    else if (button == &piecePrevious)
        manager->previousPieceBookmark();
    else if (button == &pieceNext)
        manager->nextPieceBookmark();
    else if (button == &listPrevious)
        lists->previousListBookmark();
    else if (button == &listNext)
        lists->nextListBookmark();

    if (button == &piecePrevious || button == &pieceNext || button == &listPrevious || button == &listNext)
        refreshTab();
}

void QuinMenuBarComponent::stepBookmark (bool forward)
{
    // Nothing to step through without a piece.
    if (! pieceOpen())
        return;

    auto* manager = BookmarksManager::getInstance();
    // With no stored bookmark current there is no place to step from, so either direction goes to
    // the piece's first bookmark. If the piece has none, the arrows below decide.
    if (! manager->isCurrentStored() && manager->listPieceBookmarks().size() > 0)
    {
        manager->selectPieceBookmark (0);
        refreshTab();
        return;
    }

    // The visible arrow tells whether to step through the list or the piece, so the keys follow
    // the mode last set by setNavigationMode. With both pairs hidden nothing happens.
    auto& listArrow = forward ? listNext : listPrevious;
    auto& pieceArrow = forward ? pieceNext : piecePrevious;
    if (listArrow.isVisible())
        buttonClicked (&listArrow);
    else if (pieceArrow.isVisible())
        buttonClicked (&pieceArrow);
}

void QuinMenuBarComponent::bindCommands()
{
    using C = CommandTable;
    auto& commands = *CommandTable::getInstance();
    auto* manager = BookmarksManager::getInstance();
    auto* lists = CurrentBookmarkList::getInstance();
    // Passing this as the owner to each bind lets the destructor remove them all with one unbind.
    // Callbacks handed on to dialogs are not covered by that and use self instead.
    juce::Component::SafePointer<QuinMenuBarComponent> self (this);
    auto refresh = [self] (auto&&...) {
        if (self != nullptr)
            self->refreshTab();
    };
    const auto stored = [manager] { return manager->isCurrentStored(); };

    commands.bind (C::nextBookmark, this, [this] { stepBookmark (true); });
    commands.bind (C::previousBookmark, this, [this] { stepBookmark (false); });
    commands.bind (C::newBookmark, this, [manager, refresh] { manager->askNewBookmark (refresh); }, [this] { return pieceOpen(); });
    commands.bind (
        C::deleteBookmark, this,
        [self] {
            UserDialogs::get().confirm (getCaption ("POPUP_DELETE_CURRENT_BOOKMARK_WARNING"),
                                        getCaption ("POPUP_DELETE_CURRENT_BOOKMARK_WARNING_SECONDARY"), [self] (int answer) {
                                            if (self == nullptr)
                                                return;
                                            if (answer == 1)
                                            {
                                                // A list bookmark is taken out of its list without a
                                                // further question. A bookmark of the piece goes on
                                                // to confirmDeleteFromPiece, which puts its own
                                                // question before deleting.
                                                if (self->currentIsInList())
                                                    CurrentBookmarkList::getInstance()->removeCurrentFromList();
                                                else
                                                    self->confirmDeleteFromPiece (BookmarksManager::getInstance()->getCurrentBookmark());
                                            }
                                            self->refreshTab();
                                        });
        },
        stored);
    commands.bind (
        C::overwriteBookmark, this,
        [this, manager] {
            manager->overwriteCurrentBookmark();
            refreshTab();
        },
        stored);
    // These commands need no condition here, as saveCurrentToList and confirmDeleteList test the
    // state themselves and createList can run at any time.
    commands.bind (C::saveBookmarkToList, this, [this] { saveCurrentToList(); });
    commands.bind (C::newList, this, [this] { createList(); });
    commands.bind (C::deleteList, this, [this] { confirmDeleteList(); });
    commands.bind (C::saveListAs, this, [lists, refresh] {
        if (lists->hasCurrentList())
            lists->askListName (true, refresh);
    });
    commands.bind (C::exportList, this, [this, lists] {
        if (lists->hasCurrentList())
            lists->askExportList();
        refreshTab();
    });
    // Triggering the button takes the same path as a mouse click, through buttonClicked.
    commands.bind (C::bookmarkMenu, this, [this] { bookmarkTab.triggerClick(); });
    commands.bind (C::libraryMenu, this, [this] { libraryButton.triggerClick(); });
}
