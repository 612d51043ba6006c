#include "app/AudioOutputPage.h"

#include "localisation/AudioOutputState.h"
#include "localisation/Captions.h"

AudioOutputPage::AudioOutputPage (juce::AudioDeviceManager& manager)
    : deviceManager (manager),
      // No inputs, a stereo pair out, no MIDI, every option in sight.
      selector (manager, 0, 0, 2, 2, false, false, true, false)
{
    addAndMakeVisible (selector);
    deviceManager.addChangeListener (this);
    setSize (pageWidth, pageHeight);
}

AudioOutputPage::~AudioOutputPage()
{
    deviceManager.removeChangeListener (this);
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
