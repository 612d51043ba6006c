/*
 * Styles a column's title and keeps it across the full width, 5 pixels down and 14 high; clicks on
 * it pass through to the column.
 */
#include "pieces/ui/drawer/TiroirSectionComponent.h"

TiroirSectionComponent::TiroirSectionComponent (const juce::String& title)
{
    titleLabel.setText (title, juce::dontSendNotification);
    titleLabel.setFont (juce::Font (14.0f));
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (0xFFD1D2D4));
    titleLabel.setBorderSize ({});
    titleLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (titleLabel);
}

void TiroirSectionComponent::resized()
{
    titleLabel.setBounds (0, 5, getWidth(), 14);
}
