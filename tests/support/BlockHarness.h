#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Renders player blocks of one size, one at a time, and measures the last one: the
    engine or the player, whichever the test drives (anything with renderBlock). */
template <typename Renderer>
struct BlockHarness
{
    BlockHarness (Renderer& r, int size) : renderer (r), numSamples (size), buffer (2, size) {}

    void block()
    {
        renderer.renderBlock (juce::AudioSourceChannelInfo (&buffer, 0, numSamples));
        ++blocks;
    }

    void run (int count)
    {
        for (int i = 0; i < count; ++i)
            block();
    }

    float first() const { return buffer.getSample (0, 0); }
    float last() const { return buffer.getSample (0, numSamples - 1); }
    float peak() const { return buffer.getMagnitude (0, numSamples); }

    Renderer& renderer;
    const int numSamples;
    juce::AudioBuffer<float> buffer;
    int blocks = 0;
};
