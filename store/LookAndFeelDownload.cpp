/*
 * Fills the look's colour table once, at construction, from the class's ARGB constants, so that
 * standard JUCE components using this look pick them up by colour id. The row, highlight,
 * installed and progress colours are not registered under an id here.
 */
#include "store/LookAndFeelDownload.h"

LookAndFeelDownload::LookAndFeelDownload()
{
    setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (background));
    setColour (juce::ListBox::backgroundColourId, juce::Colour (background));
    setColour (juce::TableHeaderComponent::backgroundColourId, juce::Colour (band));
    setColour (juce::TableHeaderComponent::textColourId, juce::Colour (text));
    setColour (juce::TableHeaderComponent::outlineColourId, juce::Colour (band).brighter (0.2f));
    setColour (juce::Label::textColourId, juce::Colour (text));
    setColour (juce::TextEditor::backgroundColourId, juce::Colour (band));
    setColour (juce::TextEditor::textColourId, juce::Colour (text));
    // Shares its grey with notInstalled, so changing that constant changes this outline too.
    setColour (juce::TextEditor::outlineColourId, juce::Colour (notInstalled));
    setColour (juce::TextButton::buttonColourId, juce::Colour (band));
    setColour (juce::TextButton::textColourOffId, juce::Colour (text));
    setColour (juce::ToggleButton::textColourId, juce::Colour (text));
}
