#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The application's menu: "Tutorials" (seven illustrated help pages on the store's web
    site, in the interface language) and the application items: About, the language, the
    user manual, support, the practice-mix export, the count-in (ticked while on), the
    practice tools and the key list. Menus are built from the captions each time, so they follow a
    language change at once. On Linux the player shows both in one pop-up menu on a right
    click (showMenu). Message thread. */
class NativeMenuBarModel : public juce::MenuBarModel
{
public:
    NativeMenuBarModel();

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

    /** The application items, as built when the model was made. */
    const juce::PopupMenu& getApplicationItems() const noexcept { return applicationItems; }
    /** Tutorials as a sub-menu, then the application items; a choice goes to menuItemSelected
        with the index it belongs to. */
    void showMenu (juce::Component* target);
    void chosenFromWindowMenu (int result);

    /** storeBaseAddress + "/tutorials/" + "en" or "fr" + "/" + the item's page; empty for
        other ids. */
    static juce::String tutorialAddress (int itemId, int language);
    static juce::String supportAddress (int language);

    /** Hands an address to the browser; tests put their own in place. */
    std::function<void (const juce::String&)> openAddress;

    enum ApplicationIds
    {
        englishId = 12,
        frenchId = 13,
        manualId = 14,
        supportId = 16,
        aboutId = 17,
        keysId = 18,
        exportId = 19,
        countInId = 20,
        practiceId = 21,
        seatId = 22
    };

private:
    juce::PopupMenu applicationItems;
};
