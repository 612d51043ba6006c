#include <gtest/gtest.h>

#include "app/KeyListWindow.h"
#include "localisation/Captions.h"
#include "localisation/CommandTable.h"
#include "../support/KeyboardSetting.h"

#include <cstdlib>

using namespace KeyboardSetting;

// The key list names every command once, under its group; on a French keyboard the sixth
// top-row key (which types "-") is listed for its section and not for the bookmarks.
TEST (KeyListWindow, ListsEveryCommandWithTheLayoutsKeys)
{
    auto shownFor = [] (const std::vector<KeyListWindow::Row>& rows, const juce::String& action) {
        for (const auto& row : rows)
            if (! row.heading && row.action == action)
                return row.keys;
        return juce::String ("<missing>");
    };

    {
        Scope setting (Captions::english, us);
        const auto rows = KeyListWindow::rows (setting.commands);
        EXPECT_EQ (std::count_if (rows.begin(), rows.end(), [] (const auto& r) { return ! r.heading; }),
                   (long) CommandTable::commands().size());
        EXPECT_EQ (std::count_if (rows.begin(), rows.end(), [] (const auto& r) { return r.heading; }), 6);
        EXPECT_TRUE (rows.front().heading);
        EXPECT_EQ (rows.front().action, "Playing");
        EXPECT_EQ (shownFor (rows, "Next bookmark"), "-, Keypad -");
        // Every key listed can be typed: "+" whether Shift types it or the keypad does, and
        // no media key, which the X11 peer never gives.
        EXPECT_EQ (shownFor (rows, "Previous bookmark"), "=, +");
        EXPECT_EQ (shownFor (rows, "Play or pause"), "Space");
        EXPECT_EQ (shownFor (rows, "Solo on or off: HARPS"), "6");
        EXPECT_EQ (shownFor (rows, "Mute or unmute: WOODWINDS"), "Alt+1");
        EXPECT_EQ (shownFor (rows, "Spotlight on or off: HARPS"), "Shift+6");
        EXPECT_EQ (shownFor (rows, "Spotlight on or off: AMBIENCE"), "Shift+A");

        // The columns are balanced at a group's heading.
        const auto split = KeyListWindow::secondColumnStart (rows);
        ASSERT_LT (split, rows.size());
        EXPECT_TRUE (rows[split].heading);
        EXPECT_LT (std::abs ((long) split * 2 - (long) rows.size()), 12);
    }
    {
        Scope setting (Captions::french, french);
        EXPECT_EQ (getCaption (KeyListWindow::titleCaptionKey), "Raccourcis clavier");
        const auto rows = KeyListWindow::rows (setting.commands);
        EXPECT_EQ (rows.front().action, "Lecture");
        EXPECT_EQ (shownFor (rows, "Signet suivant"), "- (pav\xc3\xa9 num.)");
        EXPECT_EQ (shownFor (rows, "Solo ou fin du solo : HARPES"), "-");
        EXPECT_EQ (shownFor (rows, juce::String::fromUTF8 ("Couper ou r\xc3\xa9tablir : BOIS")), "Alt+&");
        EXPECT_EQ (shownFor (rows, "Projecteur sur ce pupitre ou fin : HARPES"), "Maj+-");
        EXPECT_EQ (shownFor (rows, "Lecture ou pause"), "Espace");
    }
}

// On a real X display with a French layout (tests/e2e/on-screen.sh): F1 and "?" (Shift
// and the comma key there) open the key list from a window that hands its keys to the
// table; Escape closes it, and F1 in the list closes it too.
TEST (KeyListWindowOnScreen, F1AndTheQuestionMarkOpenIt)
{
    if (std::getenv ("QUINTARA_ON_SCREEN") == nullptr)
        GTEST_SKIP() << "needs an X display with a French layout";

    auto& commands = *CommandTable::getInstance();
    int owner = 0;
    commands.bind (CommandTable::keyList, &owner, [] { KeyListWindow::getInstance()->toggle(); });

    juce::DocumentWindow window ("Player keys", juce::Colours::grey, 0, true);
    window.setSize (300, 200);
    window.setWantsKeyboardFocus (true);
    window.addKeyListener (&commands);
    window.setVisible (true);

    auto pump = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (400); };
    auto press = [&] (juce::Component& in, const char* keys) {
        in.toFront (true);
        pump();
        in.grabKeyboardFocus();
        const auto id = juce::String ((juce::int64) (juce::pointer_sized_int) in.getPeer()->getNativeHandle());
        const auto command = "xdotool windowfocus --sync " + id + " key --clearmodifiers " + keys;
        ASSERT_EQ (std::system (command.toRawUTF8()), 0) << command;
        pump();
    };

    press (window, "F1");
    auto* list = KeyListWindow::getInstanceWithoutCreating();
    ASSERT_NE (list, nullptr);
    EXPECT_TRUE (list->isVisible());
    EXPECT_TRUE (list->isOnDesktop());

    press (*list, "Escape");
    EXPECT_FALSE (list->isVisible());

    press (window, "shift+comma"); // "?" on a French keyboard
    EXPECT_TRUE (list->isVisible());
    press (*list, "F1");
    EXPECT_FALSE (list->isVisible());

    window.removeKeyListener (&commands);
    commands.unbind (&owner);
    KeyListWindow::deleteInstance();
}
