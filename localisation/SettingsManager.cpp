/*
 * Keeps the interface language and the tutorial level in small XML files and runs the dialogs that
 * change the language. At startup the stored language is used, or the user is asked when none can
 * be read; later changes go through setLanguage, which updates the captions, writes the file and
 * can then warn. The dialogs sit in replaceable functions that change the selected id in place and
 * return 1 for OK. The tutorial level is read on first use and then kept in memory.
 */
#include "localisation/SettingsManager.h"

#include "core/DesktopLauncher.h"
#include "localisation/Captions.h"
#include "localisation/SettingsFiles.h"
#include "localisation/StoreAddress.h"

JUCE_IMPLEMENT_SINGLETON (SettingsManager)

SettingsManager::SettingsManager()
{
    runLanguageChooser = [this] (int& selectedId) {
        return runLanguageAlert ("Welcome To Quintara", "Choose your language", selectedId, false);
    };
    runPreferencesDialog = [this] (int& selectedId) {
        return runLanguageAlert ("Preferences", {}, selectedId, true);
    };
    showRestartWarning = [] {
        juce::AlertWindow warning (getCaption ("CHANGE_LANGAGE_WARNING"), {}, juce::MessageBoxIconType::InfoIcon);
        warning.addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
        warning.runModalLoop();
    };
}

SettingsManager::~SettingsManager()
{
    // Clears JUCE's stored instance pointer, which would otherwise still point at the deleted
    // object.
    clearSingletonInstance();
}

juce::File SettingsManager::settingsFolder()
{
    return SettingsFiles::folder();
}

juce::File SettingsManager::settingsFile (const juce::String& name)
{
    return SettingsFiles::file (name);
}

// On a first run settingsFile creates an empty file, which reads as no value, so the chooser
// appears. Cancelling it writes nothing, so the question returns at the next start.
void SettingsManager::readStartupLanguage()
{
    if (const auto stored = SettingsFiles::readValue (settingsFile ("settings.xml"), "LANGUAGE"))
    {
        // Any value but French counts as English.
        Captions::setCurrentLanguage (*stored == Captions::french ? Captions::french : Captions::english);
        return;
    }

    int selectedId = currentLanguage() != Captions::english ? frenchItemId : englishItemId;
    if (runLanguageChooser (selectedId) == 1)
    {
        Captions::setCurrentLanguage (selectedId == frenchItemId ? Captions::french : Captions::english);
        writeSettings();
    }
}

// Replaces the whole file with this one value; anything else in it is lost.
void SettingsManager::writeSettings()
{
    SettingsFiles::writeValue (settingsFile ("settings.xml"), "SETTINGS", "LANGUAGE", currentLanguage());
}

void SettingsManager::setLanguage (int language, bool showWarning)
{
    // Must come before writeSettings, which stores currentLanguage() and not the argument.
    Captions::setCurrentLanguage (language);
    writeSettings();

    if (showWarning)
        showRestartWarning();
}

void SettingsManager::showPreferences()
{
    const int remembered = currentLanguage() != Captions::english ? frenchItemId : englishItemId;
    int selectedId = remembered;

    // OK with the language unchanged neither writes nor warns.
    if (runPreferencesDialog (selectedId) == 1 && selectedId != remembered)
        setLanguage (selectedId == frenchItemId ? Captions::french : Captions::english, true);
}

// Returns 1 for OK and 0 for Cancel. selectedId is overwritten in both cases, so callers must test
// the result before using it.
int SettingsManager::runLanguageAlert (const juce::String& title, const juce::String& message, int& selectedId,
                                       bool withManual)
{
    juce::AlertWindow alert (title, message, juce::MessageBoxIconType::NoIcon);
    // JUCE numbers these entries from 1 in list order, so englishItemId and frenchItemId must
    // match their places.
    alert.addComboBox ("Language", { juce::String ("English"), juce::String::fromUTF8 ("Fran\xc3\xa7" "ais") }, "Language");
    auto* combo = alert.getComboBoxComponent ("Language");
    combo->setSelectedId (selectedId, juce::dontSendNotification);

    // Both buttons live on this stack frame, so the member pointers to them hold only while the
    // dialog runs.
    juce::TextButton manual ("Manual");
    juce::TextButton soundOutput (getCaption ("PREFERENCES_AUDIO"));
    if (withManual)
    {
        manual.setBounds (20, 100, 400, 20);
        manual.addListener (this);
        manualButton = &manual;
        alert.addCustomComponent (&manual);
        if (showSoundOutput != nullptr)
        {
            soundOutput.setName (getCaption ("AUDIO_TITLE"));
            soundOutput.setBounds (20, 125, 400, 20);
            soundOutput.addListener (this);
            soundOutputButton = &soundOutput;
            alert.addCustomComponent (&soundOutput);
        }
    }

    alert.addButton (getCaption ("OK"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    alert.addButton (getCaption ("CANCEL"), 0, juce::KeyPress (juce::KeyPress::escapeKey));

    const int result = alert.runModalLoop();
    selectedId = combo->getSelectedId();

    if (withManual)
    {
        // The alert does not own its custom components, so they are taken out before the buttons
        // go. Index 0 is removed each time because the rest move down.
        while (alert.getNumCustomComponents() > 0)
            alert.removeCustomComponent (0);
        manualButton = nullptr;
        soundOutputButton = nullptr;
    }
    return result;
}

void SettingsManager::buttonClicked (juce::Button* button)
{
    // soundOutputButton is null when that button was not added, so a null button must not count as
    // a match.
    if (button == soundOutputButton && button != nullptr)
    {
        if (showSoundOutput != nullptr)
            showSoundOutput();
        return;
    }
    if (button != manualButton)
        return;

    const auto address = StoreAddress::userManualAddress();
    if (address.isNotEmpty())
        DesktopLauncher::openAddress (address);
}

// The file is read at the first call only; a missing or unreadable one gives level 0.
AppData& SettingsManager::getAppData()
{
    if (appData == nullptr)
    {
        appData = std::make_unique<AppData>();
        appData->tutorialLevel = SettingsFiles::readValue (settingsFile ("appDatas.xml"), "TUTORIAL_LEVEL").value_or (0);
    }
    return *appData;
}

void SettingsManager::saveAppData (const AppData& data)
{
    // Assigns into the kept object, so references from getAppData see the new values. Passing that
    // same object back also works: it is copied onto itself, then written.
    getAppData() = data;

    SettingsFiles::writeValue (settingsFile ("appDatas.xml"), "DATAS", "TUTORIAL_LEVEL", data.tutorialLevel);
}
