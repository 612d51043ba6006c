/*
 * Runs the settings manager in a config folder of each test's own, with its dialogs replaced by
 * scripted answers, and checks three things: the language in force, the file left on disk and how
 * often a dialog opened. At startup a readable file settles the language, and otherwise the
 * chooser asks. The current language is shared by the whole process, so ScriptedSettings sets
 * English when it is made and again when it goes. The ScopedConfigHome has to come first in each
 * test, before a manager looks for its files.
 */
#include <gtest/gtest.h>

#include "localisation/Captions.h"
#include "localisation/SettingsManager.h"
#include "../support/ScopedConfigHome.h"

namespace
{
// A settings manager whose dialogs answer as scripted and count how often they opened.
struct ScriptedSettings
{
    SettingsManager settings;
    int chooserShown = 0, preferencesShown = 0, warningsShown = 0;
    int chooserInitialId = 0;

    // A result of 1 accepts a dialog and 0 cancels it. The choices are menu item ids, not the
    // language values that go into the file.
    ScriptedSettings (int chooserResult, int chooserChoice, int preferencesResult = 0, int preferencesChoice = 0)
    {
        Captions::setCurrentLanguage (Captions::english);
        // The lambda copies the scripted answers but reaches the counters through this, so a
        // ScriptedSettings must stay where it was made.
        settings.runLanguageChooser = [=] (int& selected) {
            ++chooserShown;
            // Noted before it is overwritten: this is the item the manager had preselected.
            chooserInitialId = selected;
            // Set even when the result is 0, so a cancelled chooser still hands back a choice that
            // the manager must ignore.
            selected = chooserChoice;
            return chooserResult;
        };
        settings.runPreferencesDialog = [=] (int& selected) {
            ++preferencesShown;
            // A choice of 0 leaves the selection as the manager passed it in.
            if (preferencesChoice != 0)
                selected = preferencesChoice;
            return preferencesResult;
        };
        settings.showRestartWarning = [this] { ++warningsShown; };
    }

    // Only the language is put back, not the loaded captions; a test that loads French ones must
    // load the English again itself.
    ~ScriptedSettings() { Captions::setCurrentLanguage (Captions::english); }
};
} // namespace

TEST (SettingsManager, FirstStartCreatesTheFolderAndCancellingWritesNothing)
{
    ScopedConfigHome home;
    // French is selected and then cancelled, so English at the end shows that the selection was
    // dropped.
    ScriptedSettings first (0, SettingsManager::frenchItemId);
    first.settings.readStartupLanguage();

    EXPECT_EQ (first.chooserShown, 1);
    EXPECT_EQ (first.chooserInitialId, SettingsManager::englishItemId);
    EXPECT_TRUE (home.settings ("settings.xml").existsAsFile());
    EXPECT_EQ (home.settings ("settings.xml").getSize(), 0);
    EXPECT_EQ (currentLanguage(), Captions::english);

    // The first start left an empty file behind. It doesn't count as a stored choice, so the next
    // start asks again.
    ScriptedSettings next (0, SettingsManager::englishItemId);
    next.settings.readStartupLanguage();
    EXPECT_EQ (next.chooserShown, 1);
}

TEST (SettingsManager, ChoosingFrenchStoresItAndAppliesItInTheSameRun)
{
    ScopedConfigHome home;
    {
        ScriptedSettings first (1, SettingsManager::frenchItemId);
        first.settings.readStartupLanguage();
        EXPECT_EQ (currentLanguage(), Captions::french);
        Captions::load();
        EXPECT_EQ (getCaption ("CANCEL"), "Annuler");
    }

    const auto xml = juce::parseXML (home.settings ("settings.xml"));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "SETTINGS");
    // The stored number is the language's value, 1 for French and 0 for English.
    EXPECT_EQ (xml->getChildByName ("LANGUAGE")->getStringAttribute ("value"), "1");
    EXPECT_TRUE (home.settings ("settings.xml").loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    // This chooser would accept English if it opened, so French below can only have come from the
    // file.
    ScriptedSettings next (1, SettingsManager::englishItemId);
    next.settings.readStartupLanguage();
    EXPECT_EQ (next.chooserShown, 0);
    EXPECT_EQ (currentLanguage(), Captions::french);
    // The French captions loaded above would otherwise stay for later tests. The language is set
    // first because load follows it.
    Captions::setCurrentLanguage (Captions::english);
    Captions::load();
}

TEST (SettingsManager, StoredLanguageFilesInTheirGoodAndBadForms)
{
    struct Case
    {
        const char* content;
        bool chooserExpected;
        int language;
    };

    // The first eight files can be read, so nobody is asked, and a value that is out of range, not
    // a number or missing falls back to English. The other five can't be read and bring up the
    // chooser, which is cancelled here and leaves English.
    const Case cases[] = {
        { "<SETTINGS><LANGUAGE value=\"1\"/></SETTINGS>", false, Captions::french },
        { "<SETTINGS><LANGUAGE value=\"0\"/></SETTINGS>", false, Captions::english },
        { "<OTHER><LANGUAGE value=\"1\"/></OTHER>", false, Captions::french },
        { "<SETTINGS><LANGUAGE value=\"7\"/></SETTINGS>", false, Captions::english },
        { "<SETTINGS><LANGUAGE value=\"-1\"/></SETTINGS>", false, Captions::english },
        { "<SETTINGS><LANGUAGE value=\"fr\"/></SETTINGS>", false, Captions::english },
        { "<SETTINGS><LANGUAGE/></SETTINGS>", false, Captions::english },
        { "<SETTINGS/>", false, Captions::english },
        { "", true, Captions::english },
        { "not xml", true, Captions::english },
        { "<SETTINGS><LANGUAGE value=\"1\"", true, Captions::english },
        { "\x01\x02\xff\xfe binary", true, Captions::english },
        { "<!DOCTYPE r [<!ENTITY a \"X&a;\">]><SETTINGS><LANGUAGE value=\"1&a;\"/></SETTINGS>", true, Captions::english },
    };

    for (const auto& c : cases)
    {
        ScopedConfigHome home;
        home.settings ("settings.xml").create();
        // Raw bytes, since the binary case isn't valid UTF-8 and has to reach the file unchanged.
        // strlen is enough because no case contains a zero byte.
        home.settings ("settings.xml").replaceWithData (c.content, std::strlen (c.content));

        ScriptedSettings scripted (0, SettingsManager::englishItemId);
        scripted.settings.readStartupLanguage();
        EXPECT_EQ (scripted.chooserShown, c.chooserExpected ? 1 : 0) << c.content;
        EXPECT_EQ (currentLanguage(), c.language) << c.content;
    }
}

TEST (SettingsManager, PreferencesWriteAndWarnOnlyWhenTheLanguageChanges)
{
    struct Case
    {
        int result, choice;
        bool written;
        int language;
    };

    // Only an accepted dialog with a different language writes and warns: accepting English while
    // in English, or cancelling with French selected, leaves everything as it was.
    const Case cases[] = {
        { 1, SettingsManager::englishItemId, false, Captions::english },
        { 0, SettingsManager::frenchItemId, false, Captions::english },
        { 1, SettingsManager::frenchItemId, true, Captions::french },
    };

    for (const auto& c : cases)
    {
        ScopedConfigHome home;
        ScriptedSettings scripted (0, 0, c.result, c.choice);
        scripted.settings.showPreferences();

        EXPECT_EQ (scripted.preferencesShown, 1);
        EXPECT_EQ (scripted.warningsShown, c.written ? 1 : 0);
        EXPECT_EQ (currentLanguage(), c.language);
        const auto file = home.settings ("settings.xml");
        // An empty file counts as not written.
        EXPECT_EQ (file.existsAsFile() && file.getSize() > 0, c.written);
    }
}

TEST (SettingsManager, AnUnwritableSettingsFolderStillAppliesTheLanguage)
{
    // Folders can't be created under /proc, even by root, so saving fails whichever user runs the
    // tests.
    ScopedConfigHome home (juce::File ("/proc/quintara-no-such-place"));
    ScriptedSettings scripted (1, SettingsManager::frenchItemId);
    scripted.settings.readStartupLanguage();
    EXPECT_EQ (scripted.chooserShown, 1);
    EXPECT_EQ (currentLanguage(), Captions::french);

    AppData data;
    data.tutorialLevel = 1;
    scripted.settings.saveAppData (data);
    // Nothing could reach the disk, so the level comes from the manager's own memory.
    EXPECT_EQ (scripted.settings.getAppData().tutorialLevel, 1);
}

TEST (SettingsManager, ApplicationDataFiles)
{
    const std::pair<const char*, int> cases[] = {
        { "<DATAS><TUTORIAL_LEVEL value=\"1\"/></DATAS>", 1 },
        { "<WHATEVER><TUTORIAL_LEVEL value=\"1\"/></WHATEVER>", 1 },
        { "<DATAS/>", 0 },
        { "", 0 },
        { "garbage \x01\x02", 0 },
    };

    // Unlike the language, an empty or unreadable file here simply gives level 0.
    for (auto [content, level] : cases)
    {
        ScopedConfigHome home;
        home.settings ("appDatas.xml").create();
        home.settings ("appDatas.xml").replaceWithData (content, std::strlen (content));
        SettingsManager settings;
        EXPECT_EQ (settings.getAppData().tutorialLevel, level) << content;
    }

    ScopedConfigHome home;
    {
        // The block ends this manager before the file is examined.
        SettingsManager settings;
        EXPECT_EQ (settings.getAppData().tutorialLevel, 0);
        AppData shown;
        shown.tutorialLevel = 1;
        settings.saveAppData (shown);
    }
    const auto xml = juce::parseXML (home.settings ("appDatas.xml"));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "DATAS");
    EXPECT_EQ (xml->getChildByName ("TUTORIAL_LEVEL")->getIntAttribute ("value"), 1);
    // A new manager knows nothing of the saved level, so the 1 must come from the file.
    SettingsManager reread;
    EXPECT_EQ (reread.getAppData().tutorialLevel, 1);
}
