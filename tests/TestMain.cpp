#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// JUCE's message manager exists for the whole run, so that components, timers and
// asynchronous notifications can be used by the tests without a window on screen.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
