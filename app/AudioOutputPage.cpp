/*
 * Shows JUCE's output device selector and keeps the chosen output on disk. Building the page
 * installs French selector texts if needed, builds the selector, then starts listening to the
 * device manager; each change message saves the manager's state, and so does closing the page. The
 * check for a missing saved output stands apart: it compares a stored state with the device now
 * open and changes nothing.
 */
#include "app/AudioOutputPage.h"

#include "localisation/AudioOutputState.h"
#include "localisation/Captions.h"

namespace
{
// JUCE's device selector names its rows through TRANS: in French, these texts stand in for
// them while the page is open.
const char* const frenchSelectorTexts =
    "language: French\n"
    "\"Audio device type:\" = \"Type de p\xc3\xa9riph\xc3\xa9rique :\"\n"
    "\"Output:\" = \"Sortie :\"\n"
    "\"Device:\" = \"P\xc3\xa9riph\xc3\xa9rique :\"\n"
    "\"Sample rate:\" = \"Fr\xc3\xa9quence d'\xc3\xa9" "chantillonnage :\"\n"
    "\"Audio buffer size:\" = \"Taille du tampon :\"\n"
    "\"Active output channels:\" = \"Canaux de sortie actifs :\"\n"
    "\"(no audio output channels found)\" = \"(aucun canal de sortie)\"\n"
    "\"Test\" = \"Essai\"\n"
    "\"Plays a test tone\" = \"Joue un son d'essai\"\n"
    "\"none\" = \"aucune\"\n"
    "\"Control Panel\" = \"Panneau de r\xc3\xa9glage\"\n"
    "\"Opens the device's own control panel\" = \"Ouvre le panneau de r\xc3\xa9glage du p\xc3\xa9riph\xc3\xa9rique\"\n"
    "\"Reset Device\" = \"R\xc3\xa9initialiser\"\n"
    "\"Show advanced settings...\" = \"R\xc3\xa9glages avanc\xc3\xa9s...\"\n"
    "\"Error when trying to open audio device!\" = \"Le p\xc3\xa9riph\xc3\xa9rique audio ne s'ouvre pas !\"\n";

// Installed before the selector builds its rows, removed with the page.
struct SelectorLanguage
{
    SelectorLanguage()
    {
        if (currentLanguage() == Captions::french)
        {
            // JUCE takes ownership of the new mappings, so nothing here deletes them. The false
            // keeps key matching case-sensitive, so each left-hand text must repeat the selector's
            // wording exactly.
            juce::LocalisedStrings::setCurrentMappings (
                new juce::LocalisedStrings (juce::String::fromUTF8 (frenchSelectorTexts), false));
            installed = true;
        }
    }
    bool installed = false;
};
} // namespace

// The temporary SelectorLanguage runs while translated is initialised, and members initialise in
// declaration order, so the mappings are in place when the selector is built. With translated
// declared after selector, the rows would be built in English.
AudioOutputPage::AudioOutputPage (juce::AudioDeviceManager& manager)
    : deviceManager (manager),
      translated (SelectorLanguage().installed),
      // No inputs, a stereo pair out, no MIDI, every option in sight.
      selector (manager, 0, 0, 2, 2, false, false, true, false)
{
    addAndMakeVisible (selector);
    deviceManager.addChangeListener (this);
    setSize (pageWidth, pageHeight);
}

AudioOutputPage::~AudioOutputPage()
{
    // Passing null deletes the French mappings, after which TRANS returns its source texts again.
    if (translated)
        juce::LocalisedStrings::setCurrentMappings (nullptr);
    deviceManager.removeChangeListener (this);
    // Change messages arrive asynchronously, so a change made just before closing may not have
    // reached the callback; this save catches it.
    saveChoice (deviceManager);
}

void AudioOutputPage::resized()
{
    selector.setBounds (getLocalBounds().reduced (8));
}

void AudioOutputPage::changeListenerCallback (juce::ChangeBroadcaster*)
{
    saveChoice (deviceManager);
}

juce::String AudioOutputPage::missingSavedOutput (juce::AudioDeviceManager& manager, const juce::XmlElement& saved)
{
    const auto wanted = AudioOutputState::outputDeviceName (saved);
    if (wanted.isEmpty())
        return {};
    auto* device = manager.getCurrentAudioDevice();
    const auto wantedType = saved.getStringAttribute ("deviceType");
    // The same name may occur under two device types, so the type must match too; a state without
    // a type is judged by name alone.
    const bool playing = device != nullptr && device->getName() == wanted
                         && (wantedType.isEmpty() || device->getTypeName() == wantedType);
    return playing ? juce::String() : wanted;
}

bool AudioOutputPage::saveChoice (juce::AudioDeviceManager& manager)
{
    // Null until a device was chosen explicitly, or opened from a saved state.
    if (const auto state = manager.createStateXml())
        return AudioOutputState::save (*state);
    return false;
}

void AudioOutputPage::showModal (juce::AudioDeviceManager& manager)
{
    AudioOutputPage page (manager);
    juce::DialogWindow::showModalDialog (getCaption ("AUDIO_TITLE"), &page, nullptr,
                                         juce::Colour (0xFF2B2B2B), true);
}
