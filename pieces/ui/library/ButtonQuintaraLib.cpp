/*
 * Fades a picture button in by painting its background gradient beneath the image and again over
 * it, the cover thinning as fadeProgress grows. The timer drives the progress.
 */
#include "pieces/ui/library/ButtonQuintaraLib.h"

ButtonQuintaraLib::ButtonQuintaraLib()
{
    startTimer (fadeIntervalMs);
}

void ButtonQuintaraLib::paintGradient (juce::Graphics& g, float opacity) const
{
    const auto height = (float) getHeight();
    g.setGradientFill (juce::ColourGradient (juce::Colour (87, 92, 98).withAlpha (opacity), 0.0f, 0.0f,
                                             juce::Colour (58, 65, 72).withAlpha (opacity), 0.0f, height, false));
    g.fillRect (getLocalBounds());
}

void ButtonQuintaraLib::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    paintGradient (g, 1.0f);
    juce::ImageButton::paintButton (g, highlighted, down);

    if (fadeProgress < 0.99f)
        paintGradient (g, 1.0f - fadeProgress);
    else
        stopTimer();
}

void ButtonQuintaraLib::timerCallback()
{
    // Each tick adds 30 / 1500 = 0.02, so the fade takes about 50 ticks; the limit keeps the
    // cover's opacity from going negative.
    fadeProgress = juce::jmin (1.0f, fadeProgress + (float) fadeIntervalMs / 1500.0f);
    repaint();
    // A button that is never painted stops as well.
    if (fadeProgress >= 1.0f)
        stopTimer();
}
