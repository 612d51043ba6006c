#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A column of the information drawer: a titled component (title font height 14 at the
    top); the column's own children go below the title. */
class TiroirSectionComponent : public juce::Component
{
public:
    explicit TiroirSectionComponent (const juce::String& title);

    void resized() override;

    juce::Label titleLabel;
};
