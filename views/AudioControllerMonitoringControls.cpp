/*
 * Ties one mixer row's slider, buttons and label to the values of its node. The buttons' toggle
 * states share the node's mute and solo directly, while volume, level, presence and
 * controlsEnabled arrive through valueChanged. User input goes the other way through buttonClicked
 * and sliderValueChanged, and updates coming from the node are shown without notification so they
 * do not echo back. Fonts and horizontal positions depend on the node kind and come from the
 * panel's metric table.
 */
#include "views/AudioControllerMonitoringControls.h"

#include "resources/Resources.h"
#include "views/AudioControllerMonitoringComponent.h"

#include <cmath>

namespace
{
void setUpButton (juce::ImageButton& button, const char* stem)
{
    const juce::String name (stem);
    // The last argument is an alpha threshold for hits: clicks on pixels more transparent than
    // this miss the button.
    button.setImages (false, true, true, getResourceImage ((name + "Off_png").toRawUTF8()), 1.0f, {},
                      getResourceImage ((name + "Over_png").toRawUTF8()), 1.0f, {},
                      getResourceImage ((name + "On_png").toRawUTF8()), 1.0f, {}, 0.5f);
    // Automatic toggling stays off because buttonClicked inverts the state itself; with both, a
    // click would cancel itself out.
    button.setClickingTogglesState (false);
    button.setToggleState (false, juce::dontSendNotification);
}
} // namespace

AudioControllerMonitoringControls::AudioControllerMonitoringControls (AudioController& n) : node (n)
{
    setInterceptsMouseClicks (false, true);

    // Has to come before the toggle values are linked below: setUpButton sets the toggle state to
    // false, which would otherwise clear the node's mute or solo.
    setUpButton (muteButton, "mute");
    setUpButton (soloButton, "solo");
    muteButton.setButtonText ("mute");
    soloButton.setButtonText ("play solo");
    // From here on button and node share one value, so a mute set elsewhere also shows on the
    // button.
    muteButton.getToggleStateValue().referTo (node.mute);
    soloButton.getToggleStateValue().referTo (node.solo);
    muteButton.addListener (this);
    soloButton.addListener (this);

    nameLabel.setText (node.displayName.toString(), juce::dontSendNotification);
    nameLabel.setColour (juce::Label::textColourId, juce::Colour (0xFF3D3D3D));
    nameLabel.setBorderSize ({});
    nameLabel.setInterceptsMouseClicks (false, false);

    volumeSlider.addListener (this);

    volumeValue.referTo (node.volume);
    levelValue.referTo (node.level);
    presenceValue.referTo (node.presence);
    controlsEnabledValue.referTo (node.controlsEnabled);
    for (auto* value : { &volumeValue, &levelValue, &presenceValue, &controlsEnabledValue })
        value->addListener (this);

    for (juce::Component* child : { (juce::Component*) &volumeSlider, (juce::Component*) &muteButton,
                                    (juce::Component*) &soloButton, (juce::Component*) &nameLabel })
        addAndMakeVisible (child);

    // Adding a listener reports nothing about the current values, so the starting state is applied
    // by hand.
    showVolume();
    // Presence acts on the whole row and controlsEnabled on the single controls. A JUCE component
    // counts as enabled only if its parents are too, so a control works only when both are true.
    setEnabled ((bool) presenceValue.getValue());
    for (juce::Component* control : { (juce::Component*) &volumeSlider, (juce::Component*) &muteButton, (juce::Component*) &soloButton })
        control->setEnabled ((bool) controlsEnabledValue.getValue());
    setKindForLayout (node.getKind());
}

AudioControllerMonitoringControls::~AudioControllerMonitoringControls()
{
    volumeSlider.removeListener (this);
    muteButton.removeListener (this);
    soloButton.removeListener (this);
}

void AudioControllerMonitoringControls::setLabelText (const juce::String& text)
{
    nameLabel.setText (text, juce::dontSendNotification);
}

void AudioControllerMonitoringControls::setKindForLayout (int kind)
{
    using Panel = AudioControllerMonitoringComponent;
    layoutKind = kind;
    nameLabel.setJustificationType (Panel::metric (Panel::labelJustification, kind) != 0 ? juce::Justification::centredRight
                                                                                         : juce::Justification::centredLeft);
    const auto height = juce::jlimit (0.1f, 10000.0f, (float) Panel::metric (Panel::labelFontHeight, kind));
    nameLabel.setFont (juce::Font (height, Panel::metric (Panel::labelBold, kind) != 0 ? juce::Font::bold : juce::Font::plain));
    // Called directly because a new kind moves the label's edges even when the row's size stays
    // the same, and then setBounds would not trigger it.
    resized();
}

void AudioControllerMonitoringControls::resized()
{
    using Panel = AudioControllerMonitoringComponent;
    // The controls are anchored to the right edge, the label to the left. At width 224 the solo
    // button starts at 128, mute at 144 and the slider at 176, while a one-column label ends at
    // 112.
    const int w = getWidth(), h = getHeight();
    const int left = Panel::metric (Panel::labelLeft, layoutKind);
    const int right = Panel::metric (Panel::labelRight, layoutKind);
    nameLabel.setBounds (left, 0, right - left, h);
    volumeSlider.setBounds (w - 48, 0, 48, h);
    muteButton.setBounds (w - 80, 0, 16, 16);
    soloButton.setBounds (w - 96, 0, 16, 16);
}

void AudioControllerMonitoringControls::showVolume()
{
    const double decibels = (double) volumeValue.getValue();
    // Only NaN is refused, leaving the slider where it was; an infinite value passes and is
    // limited to the end of the range.
    if (std::isnan (decibels))
        return;
    // Without dontSendNotification the limited value would return through sliderValueChanged and
    // overwrite the node's volume.
    volumeSlider.setValue (juce::jlimit (VolumeSlider::minimumDecibels, VolumeSlider::maximumDecibels, decibels),
                           juce::dontSendNotification);
}

void AudioControllerMonitoringControls::valueChanged (juce::Value& value)
{
    if (value.refersToSameSourceAs (volumeValue))
    {
        showVolume();
    }
    else if (value.refersToSameSourceAs (levelValue))
    {
        const auto level = (float) (double) levelValue.getValue();
        // The comparison is with the level last shown, not the last one received, so many small
        // steps in one direction add up and are drawn in the end. Smaller changes cost no repaint,
        // and NaN or infinite levels are dropped.
        if (std::isfinite (level) && std::abs (level - volumeSlider.getLevel()) > levelChangeThreshold)
        {
            volumeSlider.setLevel (level);
            volumeSlider.repaint();
        }
    }
    else if (value.refersToSameSourceAs (presenceValue))
    {
        setEnabled ((bool) presenceValue.getValue());
    }
    else if (value.refersToSameSourceAs (controlsEnabledValue))
    {
        const bool enabled = controlsEnabledValue.getValue();
        for (juce::Component* control : { (juce::Component*) &volumeSlider, (juce::Component*) &muteButton, (juce::Component*) &soloButton })
            control->setEnabled (enabled);
    }
}

// Serves both buttons, since each toggle state is already linked to its own node value. Sending a
// notification here would report another click and call this method again.
void AudioControllerMonitoringControls::buttonClicked (juce::Button* button)
{
    // The toggle state is the node's value: inverting it sets the node's mute or solo.
    button->setToggleState (! button->getToggleState(), juce::dontSendNotification);
}

void AudioControllerMonitoringControls::sliderValueChanged (juce::Slider* slider)
{
    const double decibels = slider->getValue();
    // Assigning to volumeValue writes the node's volume. The change comes back through
    // valueChanged to showVolume, which sets the slider silently, so the round trip ends there.
    if (std::isfinite (decibels))
        volumeValue = decibels;
}
