/*
 * Sets up the decibel bar with its range, colours and own look, starting at 0 dB without notifying
 * listeners.
 */
#include "views/VolumeSlider.h"

VolumeSlider::VolumeSlider() : juce::Slider (juce::Slider::LinearBar, juce::Slider::NoTextBox)
{
    setRange (minimumDecibels, maximumDecibels, 0.0);
    setValue (0.0, juce::dontSendNotification);
    setColour (backgroundColourId, juce::Colour (0xFFCACCCD));
    setColour (thumbColourId, juce::Colour (0xFF3D3D3D));
    setColour (textBoxOutlineColourId, juce::Colour (0xFFDADEE2));
    setLookAndFeel (&look);
}

VolumeSlider::~VolumeSlider()
{
    // The look is destroyed before the slider base, so it is detached here.
    setLookAndFeel (nullptr);
}
