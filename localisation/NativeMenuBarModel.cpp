/*
 * Builds a pop-up menu of help pages and application items, and turns the id chosen from it into
 * an action: an address opened, a language set, a window shown or a command run. The constructor
 * makes the application items once, with the captions and key texts of that moment, while the
 * tutorial menu is made anew at each call. showMenu puts copies of both in a fresh menu and asks
 * CommandTable which commands can run and which are on. The choice comes back through
 * chosenFromWindowMenu, which tells the two id ranges apart and hands it to menuItemSelected.
 */
#include "localisation/NativeMenuBarModel.h"

#include "localisation/CommandTable.h"

#include "core/DesktopLauncher.h"
#include "localisation/AboutWindow.h"
#include "localisation/Captions.h"
#include "localisation/SettingsManager.h"
#include "localisation/StoreAddress.h"

namespace
{
struct Tutorial
{
    // Looked up with getCaption each time the menu is built, so it is a key and not the text
    // shown.
    const char* caption;
    // Last part of the address, put in as it stands, so a space must already be written %20.
    const char* page;
};

// The order gives the ids: row i becomes item i + 1, and tutorialAddress reads it back with itemId
// - 1, so item 2 opens Player-Transport.png. The ids must stay below englishId (12), which leaves
// room for eleven rows.
const Tutorial tutorials[] = {
    { "MAIN_MENU_FILE_SELECTION_MENU", "Composer-Music%20Files.png" },
    { "MAIN_MENU_PLAYER_WINDOW", "Player-Transport.png" },
    { "MAIN_MENU_INFORMATION_DRAWER", "Information_Drawer.png" },
    { "MAIN_MENU_ORCHESTRA_WINDOW_STAGE", "Orchestra_Window_Stage.png" },
    { "MAIN_MENU_ORCHESTRA_WINDOW_MIXER", "Orchestra_Window_Mixer.png" },
    { "MAIN_MENU_BOOKMARKS", "Bookmarks.png" },
    { "MAIN_MENU_KEYBOARD_SHORTCUTS", "Keyboard_Shortcuts.png" },
};
} // namespace

NativeMenuBarModel::NativeMenuBarModel()
    : openAddress ([] (const juce::String& address) { DesktopLauncher::openAddress (address); })
{
    applicationItems.addItem (aboutId, "About Quintara");
    applicationItems.addSeparator();
    juce::PopupMenu language;
    language.addItem (englishId, "English");
    // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
    // the "a" of "ais" would become part of \xa7.
    language.addItem (frenchId, juce::String::fromUTF8 ("Fran\xc3\xa7" "ais"));
    applicationItems.addSubMenu (getCaption ("MAIN_MENU_LANGUAGE"), language);
    applicationItems.addItem (manualId, getCaption ("MAIN_MENU_USER_MANUAL"));
    applicationItems.addItem (supportId, getCaption ("MAIN_MENU_CONTACT_SUPPORT"));
    // Made as an Item, here and below, because the text of the command's key has to be set along
    // with the id.
    juce::PopupMenu::Item exportMix (getCaption ("KEY_EXPORT_MIX"));
    exportMix.itemID = exportId;
    exportMix.shortcutKeyDescription = CommandTable::getInstance()->shortcutText (CommandTable::exportMix);
    applicationItems.addItem (std::move (exportMix));
    juce::PopupMenu::Item countIn (getCaption ("MENU_COUNT_IN"));
    countIn.itemID = countInId;
    countIn.shortcutKeyDescription = CommandTable::getInstance()->shortcutText (CommandTable::countIn);
    applicationItems.addItem (std::move (countIn));
    juce::PopupMenu::Item seat (getCaption ("MENU_SEAT"));
    seat.itemID = seatId;
    seat.shortcutKeyDescription = CommandTable::getInstance()->shortcutText (CommandTable::seatPlacement);
    applicationItems.addItem (std::move (seat));
    juce::PopupMenu::Item practice (getCaption ("MENU_PRACTICE"));
    practice.itemID = practiceId;
    practice.shortcutKeyDescription = CommandTable::getInstance()->shortcutText (CommandTable::practiceTools);
    applicationItems.addItem (std::move (practice));
    juce::PopupMenu::Item keys (getCaption ("KEY_LIST"));
    keys.itemID = keysId;
    keys.shortcutKeyDescription = CommandTable::getInstance()->shortcutText (CommandTable::keyList);
    applicationItems.addItem (std::move (keys));
}

juce::StringArray NativeMenuBarModel::getMenuBarNames()
{
    return { getCaption ("TUTORIALS") };
}

juce::PopupMenu NativeMenuBarModel::getMenuForIndex (int, const juce::String&)
{
    juce::PopupMenu menu;
    // Ids start at 1 because JUCE reports 0 when a menu is closed without a choice.
    for (int i = 0; i < (int) std::size (tutorials); ++i)
        menu.addItem (i + 1, getCaption (tutorials[i].caption));
    return menu;
}

// Item 1 in French gives the path /tutorials/fr/Composer-Music%20Files.png. An id outside the
// table gives an empty string, which menuItemSelected does not open.
juce::String NativeMenuBarModel::tutorialAddress (int itemId, int language)
{
    if (itemId < 1 || itemId > (int) std::size (tutorials))
        return {};
    return StoreAddress::address (juce::String ("/tutorials/") + (language != Captions::english ? "fr" : "en") + "/"
                                  + tutorials[itemId - 1].page);
}

juce::String NativeMenuBarModel::supportAddress (int language)
{
    return StoreAddress::address (language != Captions::english ? "/fr/support" : "/en/support");
}

// The index decides how the id is read: 0 means a tutorial, -1 an application item, and any other
// index is ignored.
void NativeMenuBarModel::menuItemSelected (int menuItemID, int topLevelMenuIndex)
{
    // openAddress is public and can be emptied; calling an empty std::function would throw, so it
    // is tested along with the address.
    auto open = [this] (const juce::String& address) {
        if (address.isNotEmpty() && openAddress)
            openAddress (address);
    };

    if (topLevelMenuIndex == 0)
    {
        open (tutorialAddress (menuItemID, currentLanguage()));
        return;
    }
    if (topLevelMenuIndex != -1)
        return;

    switch (menuItemID)
    {
        case englishId:
            // Written and warned about even when English is the language already.
            SettingsManager::getInstance()->setLanguage (Captions::english, true);
            break;
        case frenchId:
            SettingsManager::getInstance()->setLanguage (Captions::french, true);
            break;
        case manualId:
            open (StoreAddress::userManualAddress());
            break;
        case supportId:
            open (supportAddress (currentLanguage()));
            break;
        case aboutId:
            AboutWindow::getInstance()->showWindow();
            break;
        // The command items go through invoke, so they run the action bound to the key; an unbound
        // command does nothing.
        case keysId:
            CommandTable::getInstance()->invoke (CommandTable::keyList);
            break;
        case exportId:
            CommandTable::getInstance()->invoke (CommandTable::exportMix);
            break;
        case countInId:
            CommandTable::getInstance()->invoke (CommandTable::countIn);
            break;
        case practiceId:
            CommandTable::getInstance()->invoke (CommandTable::practiceTools);
            break;
        case seatId:
            CommandTable::getInstance()->invoke (CommandTable::seatPlacement);
            break;
        default:
            break;
    }
}

void NativeMenuBarModel::showMenu (juce::Component* target)
{
    juce::PopupMenu menu;
    menu.addSubMenu (getMenuBarNames()[0], getMenuForIndex (0, {}));
    menu.addSeparator();
    // The iterator does not go into sub-menus by default, so the language menu comes by as one
    // item and is copied whole.
    juce::PopupMenu::MenuItemIterator it (applicationItems);
    while (it.next())
    {
        // A copy: the states set below belong to this showing only and leave applicationItems as
        // built.
        auto item = it.getItem();
        // The export needs a piece open and no export running.
        auto* commands = CommandTable::getInstance();
        if (item.itemID == exportId)
            item.isEnabled = commands->canRun (CommandTable::exportMix);
        // The count-in shows whether it is on; both need the player window's tools.
        if (item.itemID == countInId)
        {
            item.isEnabled = commands->canRun (CommandTable::countIn);
            item.isTicked = commands->isTicked (CommandTable::countIn);
        }
        if (item.itemID == seatId)
        {
            item.isEnabled = commands->canRun (CommandTable::seatPlacement);
            item.isTicked = commands->isTicked (CommandTable::seatPlacement);
        }
        if (item.itemID == practiceId)
            item.isEnabled = commands->canRun (CommandTable::practiceTools);
        menu.addItem (item);
    }

    // The mouse position is set after the target because withTargetComponent also sets the area to
    // the component's bounds, which would otherwise place the menu.
    auto options = juce::PopupMenu::Options();
    if (target != nullptr)
        options = options.withTargetComponent (target).withMousePosition();
    // The call returns at once and the callback keeps a plain this, so the model must outlive the
    // open menu.
    menu.showMenuAsync (options, [this] (int result) { chosenFromWindowMenu (result); });
}

// For example, 3 is passed on as tutorial 3 with index 0, and 16 as the support item with index
// -1. A menu closed without a choice gives 0 and stops here.
void NativeMenuBarModel::chosenFromWindowMenu (int result)
{
    if (result <= 0)
        return;
    // The tutorials' ids (1 to 7) and the application items' (12 to 22) never meet.
    menuItemSelected (result, result < englishId ? 0 : -1);
}
