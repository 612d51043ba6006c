#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "audio/AudioController.h"
#include "views/VolumeSlider.h"

/** A mixer row: the node's name, solo and mute buttons and a volume slider that also
    shows the node's level.

    The buttons share the node's solo and mute values (a click inverts the shared value,
    and the mix tree passes it on). The slider is bound one way each direction instead of
    sharing the volume: a slider writes its clamped value into a value it shares, which
    would turn a stored +30 dB or −inf into +15 or −50 dB without anybody moving it; so the
    node's volume is shown clamped, and only a finite value the user sets is written back.
    Message thread.
*/
class AudioControllerMonitoringControls : public juce::Component,
                                          public juce::Value::Listener,
                                          public juce::Button::Listener,
                                          public juce::Slider::Listener
{
public:
    explicit AudioControllerMonitoringControls (AudioController& node);
    ~AudioControllerMonitoringControls() override;

    /** Lays the label out for a node kind (the mixer's metric table). */
    void setKindForLayout (int kind);
    void setLabelText (const juce::String& text);

    void valueChanged (juce::Value&) override;
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;
    void resized() override;

    /** Level changes smaller than this leave the slider alone. */
    static constexpr float levelChangeThreshold = 0.001f;

    VolumeSlider volumeSlider;
    juce::ImageButton muteButton { "mute" }, soloButton { "play solo" };
    juce::Label nameLabel;

private:
    void showVolume();

    AudioController& node;
    juce::Value volumeValue, levelValue, presenceValue, controlsEnabledValue;
    int layoutKind = 0;

    JUCE_DECLARE_NON_COPYABLE (AudioControllerMonitoringControls)
};
