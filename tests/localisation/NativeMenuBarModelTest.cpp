/*
 * Checks what the native menu bar shows and what its rows do. A row leads to a web address, which
 * the second test catches in a list through openAddress, to a command bound in the shared
 * CommandTable, whose effect shows in local flags and counters, or to a language setting. Both
 * tests first pin the store's address through the environment. The second also changes
 * process-wide state (captions, bindings, ticks, the settings singleton), so it has to take its
 * callbacks out again before its locals go.
 */
#include <gtest/gtest.h>

#include "localisation/Captions.h"
#include "localisation/CommandTable.h"
#include "localisation/NativeMenuBarModel.h"
#include "localisation/SettingsManager.h"
#include "../support/MenuText.h"
#include "../support/ScopedConfigHome.h"

namespace
{
struct StoreAt
{
    // The last argument makes setenv replace a value that is already set, so the expected
    // addresses don't depend on the shell that runs the tests.
    StoreAt() { ::setenv ("QUINTARA_STORE_URL", "https://store.example", 1); }
    ~StoreAt() { ::unsetenv ("QUINTARA_STORE_URL"); }
};
} // namespace

TEST (NativeMenuBarModel, TutorialsAndSupportInBothLanguages)
{
    StoreAt store;
    // The language picks the en or fr folder, while the page's file name stays English. Ids 0 and
    // 8 have no tutorial and give an empty address.
    const std::tuple<int, int, const char*> cases[] = {
        { 1, Captions::english, "https://store.example/tutorials/en/Composer-Music%20Files.png" },
        { 6, Captions::english, "https://store.example/tutorials/en/Bookmarks.png" },
        { 7, Captions::french, "https://store.example/tutorials/fr/Keyboard_Shortcuts.png" },
        { 3, Captions::french, "https://store.example/tutorials/fr/Information_Drawer.png" },
        { 0, Captions::english, "" },
        { 8, Captions::french, "" },
    };
    for (auto [id, language, address] : cases)
        EXPECT_EQ (NativeMenuBarModel::tutorialAddress (id, language), address) << id;
    EXPECT_EQ (NativeMenuBarModel::supportAddress (Captions::english), "https://store.example/en/support");
    EXPECT_EQ (NativeMenuBarModel::supportAddress (Captions::french), "https://store.example/fr/support");
}

TEST (NativeMenuBarModel, ChoicesOpenTheirPagesAndFollowTheLanguage)
{
    StoreAt store;
    ScopedConfigHome config;
    Captions::setCurrentLanguage (Captions::english);
    Captions::load();

    NativeMenuBarModel model;
    juce::StringArray opened;
    model.openAddress = [&] (const juce::String& address) { opened.add (address); };

    EXPECT_EQ (model.getMenuBarNames(), juce::StringArray ("Tutorials"));
    EXPECT_TRUE (describeMenu (model.getMenuForIndex (0, {})).startsWith ("[1] File Selection Menu\n[2] Player Window\n"));
    // The literal is cut after \xa7 because the "a" of "ais" is a hex digit and would be read as
    // part of the escape.
    EXPECT_EQ (describeMenu (model.getApplicationItems()),
               "[17] About Quintara\n---\n[0] Language\n  [12] English\n  [13] " + juce::String::fromUTF8 ("Fran\xc3\xa7" "ais")
                   + "\n[14] User Manual\n[16] Contact Support\n[19] Export Practice Mix... <Ctrl+E>\n[20] Count-in <K>\n[22] Listen from a Seat <H>\n"
                     "[21] Practice Tools... <Ctrl+P>\n[18] List of keys <F1>");

    // The count-in's row and the practice tools' run their commands; the row's tick follows
    // what the binding says.
    auto* commands = CommandTable::getInstance();
    bool countIn = false;
    int panels = 0;
    // These callbacks refer to locals of this test, but the command table lives on after it. The
    // model's address marks them as its own, so one unbind below removes them together.
    commands->bind (CommandTable::countIn, &model, [&] { countIn = ! countIn; });
    commands->bind (CommandTable::practiceTools, &model, [&] { ++panels; });
    commands->setTicked (CommandTable::countIn, [&] { return countIn; });
    model.menuItemSelected (NativeMenuBarModel::countInId, -1);
    EXPECT_TRUE (countIn);
    EXPECT_TRUE (commands->isTicked (CommandTable::countIn));
    // The choice above switched the count-in on, so the same row taken from the window's menu
    // switches it off: both routes run one command.
    model.chosenFromWindowMenu (NativeMenuBarModel::countInId);
    EXPECT_FALSE (commands->isTicked (CommandTable::countIn));
    model.menuItemSelected (NativeMenuBarModel::practiceId, -1);
    EXPECT_EQ (panels, 1);
    // The seat row runs its command as well, and is ticked as its binding says.
    bool seat = false;
    commands->bind (CommandTable::seatPlacement, &model, [&] { seat = ! seat; });
    commands->setTicked (CommandTable::seatPlacement, [&] { return seat; });
    model.chosenFromWindowMenu (NativeMenuBarModel::seatId);
    EXPECT_TRUE (seat);
    EXPECT_TRUE (commands->isTicked (CommandTable::seatPlacement));
    model.menuItemSelected (NativeMenuBarModel::seatId, -1);
    EXPECT_FALSE (commands->isTicked (CommandTable::seatPlacement));
    // setTicked is given no owner, so unbind can't be relied on for the ticks; each is cleared by
    // its own call with nullptr.
    commands->setTicked (CommandTable::seatPlacement, nullptr);
    commands->unbind (&model);
    commands->setTicked (CommandTable::countIn, nullptr);
    EXPECT_FALSE (commands->isTicked (CommandTable::countIn));

    // The second argument is the menu's index: 0 for the tutorials, -1 for the application's
    // items. Id 6 therefore opens a page under index 0 and nothing under index 1.
    model.menuItemSelected (6, 0);
    model.menuItemSelected (16, -1);
    model.menuItemSelected (14, -1);
    // Anything else does nothing.
    model.menuItemSelected (6, 1);
    model.menuItemSelected (99, -1);
    model.chosenFromWindowMenu (0);
    model.chosenFromWindowMenu (2); // a tutorial from the window's menu
    // Seven choices leave four addresses. Joining them checks their order and also that the other
    // three added nothing.
    EXPECT_EQ (opened.joinIntoString ("\n"), "https://store.example/tutorials/en/Bookmarks.png\n"
                                             "https://store.example/en/support\n"
                                             "https://store.example/system/documentation/Quintara%20Handbook.pdf\n"
                                             "https://store.example/tutorials/en/Player-Transport.png");

    // The menu is built from the captions when asked, so a language change shows at once.
    Captions::setCurrentLanguage (Captions::french);
    Captions::load();
    EXPECT_EQ (model.getMenuBarNames()[0], getCaption ("TUTORIALS"));
    // The line above compares two lookups of one caption and would pass in English too; this one
    // proves that the language changed.
    EXPECT_NE (model.getMenuBarNames()[0], "Tutorials");
    opened.clear();
    model.menuItemSelected (6, 0);
    model.menuItemSelected (16, -1);
    EXPECT_EQ (opened.joinIntoString ("\n"), "https://store.example/tutorials/fr/Bookmarks.png\nhttps://store.example/fr/support");

    // English while English: written and warned about all the same.
    Captions::setCurrentLanguage (Captions::english);
    int warnings = 0;
    SettingsManager::getInstance()->showRestartWarning = [&] { ++warnings; };
    // The preferences dialog, by contrast, writes nothing when the accepted language is the
    // current one.
    model.menuItemSelected (NativeMenuBarModel::englishId, -1);
    EXPECT_EQ (warnings, 1);
    EXPECT_TRUE (SettingsManager::settingsFile ("settings.xml").loadFileAsString().contains ("LANGUAGE"));
    // The singleton's warning callback refers to the local counter, so the instance must not
    // outlive this test.
    SettingsManager::deleteInstance();
}
