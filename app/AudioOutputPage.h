#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

/** The sound output page of the preferences: JUCE's device selector for outputs only
    (device type, device, sample rate, buffer size, and its test tone), over the player
    window's device manager, its texts in French while the player speaks French. Every change the user makes is kept in "audio.xml" at once,
    so the next start opens the same output. Message thread.
*/
class AudioOutputPage : public juce::Component,
                        private juce::ChangeListener
{
public:
    explicit AudioOutputPage (juce::AudioDeviceManager& manager);
    ~AudioOutputPage() override;

    void resized() override;

    /** Runs the page in a modal dialog of its own. */
    static void showModal (juce::AudioDeviceManager& manager);

    /** The output a saved state names when the device manager did not open it (it is gone,
        or would not open): the manager then plays through the default output. Empty when
        the saved output plays, or the state names none. */
    static juce::String missingSavedOutput (juce::AudioDeviceManager& manager, const juce::XmlElement& saved);

    /** Writes the device manager's state, when it has one, to "audio.xml". */
    static bool saveChoice (juce::AudioDeviceManager& manager);

    juce::AudioDeviceSelectorComponent& getSelector() noexcept { return selector; }

    static constexpr int pageWidth = 520, pageHeight = 300;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::AudioDeviceManager& deviceManager;
    // Before the selector: it takes its texts when it is built.
    bool translated = false;
    juce::AudioDeviceSelectorComponent selector;

    JUCE_DECLARE_NON_COPYABLE (AudioOutputPage)
};
