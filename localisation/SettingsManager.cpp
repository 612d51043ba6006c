#include "localisation/SettingsManager.h"

#include "core/DesktopLauncher.h"
#include "core/SafeXml.h"
#include "localisation/Captions.h"
#include "localisation/StoreAddress.h"

JUCE_IMPLEMENT_SINGLETON (SettingsManager)

namespace
{
std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file)
{
    return SafeXml::parse (file);
}

int firstChildValue (const juce::XmlElement& root, const juce::String& tag)
{
    if (auto* child = root.getChildByName (tag))
        return child->getIntAttribute ("value", 0);
    return 0;
}
} // namespace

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
    clearSingletonInstance();
}

juce::File SettingsManager::settingsFolder()
{
    // JUCE looks only at ~/.config/user-dirs.dirs; the XDG variable comes first.
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    const auto base = xdg.isNotEmpty() && juce::File::isAbsolutePath (xdg)
                          ? juce::File (xdg)
                          : juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    return base.getChildFile ("Quintara");
}

juce::File SettingsManager::settingsFile (const juce::String& name)
{
    const auto folder = settingsFolder();
    folder.createDirectory();

    const auto file = folder.getChildFile (name);
    if (! file.exists())
        file.create();
    return file;
}

void SettingsManager::readStartupLanguage()
{
    if (const auto settings = parseFile (settingsFile ("settings.xml")))
    {
        // Any value but French counts as English.
        const int stored = firstChildValue (*settings, "LANGUAGE");
        Captions::setCurrentLanguage (stored == Captions::french ? Captions::french : Captions::english);
        return;
    }

    int selectedId = currentLanguage() != Captions::english ? frenchItemId : englishItemId;
    if (runLanguageChooser (selectedId) == 1)
    {
        Captions::setCurrentLanguage (selectedId == frenchItemId ? Captions::french : Captions::english);
        writeSettings();
    }
}

void SettingsManager::writeSettings()
{
    juce::XmlElement root ("SETTINGS");
    root.createNewChildElement ("LANGUAGE")->setAttribute ("value", currentLanguage());
    root.writeTo (settingsFile ("settings.xml"));
}

void SettingsManager::setLanguage (int language, bool showWarning)
{
    Captions::setCurrentLanguage (language);
    writeSettings();

    if (showWarning)
        showRestartWarning();
}

void SettingsManager::showPreferences()
{
    const int remembered = currentLanguage() != Captions::english ? frenchItemId : englishItemId;
    int selectedId = remembered;

    if (runPreferencesDialog (selectedId) == 1 && selectedId != remembered)
        setLanguage (selectedId == frenchItemId ? Captions::french : Captions::english, true);
}

int SettingsManager::runLanguageAlert (const juce::String& title, const juce::String& message, int& selectedId,
                                       bool withManual)
{
    juce::AlertWindow alert (title, message, juce::MessageBoxIconType::NoIcon);
    alert.addComboBox ("Language", { juce::String ("English"), juce::String::fromUTF8 ("Fran\xc3\xa7" "ais") }, "Language");
    auto* combo = alert.getComboBoxComponent ("Language");
    combo->setSelectedId (selectedId, juce::dontSendNotification);

    juce::TextButton manual ("Manual");
    if (withManual)
    {
        manual.setBounds (20, 100, 400, 20);
        manual.addListener (this);
        manualButton = &manual;
        alert.addCustomComponent (&manual);
    }

    alert.addButton (getCaption ("OK"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    alert.addButton (getCaption ("CANCEL"), 0, juce::KeyPress (juce::KeyPress::escapeKey));

    const int result = alert.runModalLoop();
    selectedId = combo->getSelectedId();

    if (withManual)
    {
        alert.removeCustomComponent (0);
        manualButton = nullptr;
    }
    return result;
}

void SettingsManager::buttonClicked (juce::Button* button)
{
    if (button != manualButton)
        return;

    const auto address = StoreAddress::userManualAddress();
    if (address.isNotEmpty())
        DesktopLauncher::openAddress (address);
}

AppData& SettingsManager::getAppData()
{
    if (appData == nullptr)
    {
        appData = std::make_unique<AppData>();
        if (const auto data = parseFile (settingsFile ("appDatas.xml")))
            appData->tutorialLevel = firstChildValue (*data, "TUTORIAL_LEVEL");
    }
    return *appData;
}

void SettingsManager::saveAppData (const AppData& data)
{
    getAppData() = data;

    juce::XmlElement root ("DATAS");
    root.createNewChildElement ("TUTORIAL_LEVEL")->setAttribute ("value", data.tutorialLevel);
    root.writeTo (settingsFile ("appDatas.xml"));
}
