#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The menu bar's logo: a picture button on a dark vertical gradient that fades in over
    about a second and a half after it is made. */
class ButtonQuintaraLib : public juce::ImageButton,
                          private juce::Timer
{
public:
    ButtonQuintaraLib();

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;


    static constexpr int fadeIntervalMs = 30;

private:
    void timerCallback() override;
    void paintGradient (juce::Graphics&, float opacity) const;

    float fadeProgress = 0.0f;
};
