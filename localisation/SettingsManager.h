#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "localisation/AppData.h"

#include <functional>

/** The user's settings: the interface language ("settings.xml") and the application data
    ("appDatas.xml"), both in settingsFolder(); the first-start language chooser, the
    restart warning and the Preferences dialog.

    A file that is missing, empty or not XML never stops the start: the language file then
    brings the chooser back, the application-data file counts as level 0. Failures to
    write are not reported. Message thread.
*/
class SettingsManager : private juce::Button::Listener
{
public:
    SettingsManager();
    ~SettingsManager() override;

    JUCE_DECLARE_SINGLETON (SettingsManager, false)

    /** The per-user application-data folder joined with "Quintara" ($XDG_CONFIG_HOME, or
        ~/.config, on Linux). */
    static juce::File settingsFolder();

    /** The named file in settingsFolder(), with the folder and an empty file created when
        missing. */
    static juce::File settingsFile (const juce::String& name);

    /** Sets the current language from "settings.xml", or asks with the chooser when the
        file does not parse. */
    void readStartupLanguage();

    /** Sets and stores the language; with showWarning, tells the user it applies at the
        next start. */
    void setLanguage (int language, bool showWarning);

    /** Runs the modal Preferences dialog. */
    void showPreferences();

    AppData& getAppData();
    void saveAppData (const AppData&);

    /** The modal dialogs, replaceable so that their outcomes can be exercised without a
        screen. The chooser and the preferences take the selected item id (1 English,
        2 French), may change it, and return the dialog's result (1 for OK). */
    std::function<int (int& selectedId)> runLanguageChooser;
    std::function<int (int& selectedId)> runPreferencesDialog;
    std::function<void()> showRestartWarning;

    /** Opens the sound output page from the preferences; set by the window that owns the
        audio device. While it is not set, the preferences offer no such button. */
    std::function<void()> showSoundOutput;

    static constexpr int englishItemId = 1;
    static constexpr int frenchItemId = 2;

private:
    void writeSettings();
    void buttonClicked (juce::Button*) override;

    int runLanguageAlert (const juce::String& title, const juce::String& message, int& selectedId, bool withManual);

    std::unique_ptr<AppData> appData;
    juce::Button* manualButton = nullptr;
    juce::Button* soundOutputButton = nullptr;

    JUCE_DECLARE_NON_COPYABLE (SettingsManager)
};
