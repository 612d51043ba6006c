#include <gtest/gtest.h>

#include "audio/ReadAheadSource.h"

#include <random>

namespace
{
/** A source whose samples name their position: frame + 1 on channel 0, -(frame + 1) on 1. */
class CountingSource : public juce::PositionableAudioSource
{
public:
    explicit CountingSource (juce::int64 length) : total (length) {}

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        for (int i = 0; i < info.numSamples; ++i)
        {
            const auto frame = position + i;
            const float value = frame < total ? (float) (frame + 1) : 0.0f;
            info.buffer->setSample (0, info.startSample + i, value);
            info.buffer->setSample (1, info.startSample + i, -value);
        }
        position += info.numSamples;
    }
    void setNextReadPosition (juce::int64 p) override { position = p; }
    juce::int64 getNextReadPosition() const override { return position; }
    juce::int64 getTotalLength() const override { return total; }
    bool isLooping() const override { return false; }

private:
    juce::int64 position = 0, total;
};
} // namespace

// The audio thread plays and seeks at random while the read-ahead thread fills the ring:
// every sample it gets is either silence (not read yet) or exactly the one at its position,
// never one left from before a seek, and once it waits (offline) nothing is silent.
TEST (ReadAheadConcurrency, PlayedSamplesAreAlwaysTheOnesAtThePosition)
{
    const juce::int64 length = 1 << 20;
    CountingSource counting (length);
    juce::TimeSliceThread thread ("read-ahead test");
    thread.startThread();
    ReadAheadSource readAhead (counting, thread, 2);
    readAhead.prepare (16384, 44100.0);

    std::mt19937 random (5);
    juce::AudioBuffer<float> block (2, 4096);
    long wrong = 0, silent = 0, checked = 0, seeks = 0;
    const auto deadline = juce::Time::getMillisecondCounter() + 1500;
    bool offline = false;
    while (juce::Time::getMillisecondCounter() < deadline)
    {
        if (random() % 20 == 0)
        {
            readAhead.setNextReadPosition ((juce::int64) (random() % (unsigned) (length - 8192)));
            ++seeks;
        }
        offline = random() % 4 == 0;
        const int n = 1 + (int) (random() % 4096);
        const auto position = readAhead.getNextReadPosition();
        if (offline)
        {
            ASSERT_TRUE (readAhead.waitUntilReady (n, 5000));
        }
        readAhead.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, n));

        for (int i = 0; i < n; ++i)
        {
            const float expected = position + i < length ? (float) (position + i + 1) : 0.0f;
            const float got = block.getSample (0, i);
            if (got == 0.0f && expected != 0.0f)
            {
                ++silent;
                if (offline)
                    ++wrong;
            }
            else if (got != expected || block.getSample (1, i) != -expected)
                ++wrong;
            ++checked;
        }
    }

    readAhead.releaseResources();
    thread.stopThread (1000);
    EXPECT_EQ (wrong, 0);
    EXPECT_GT (seeks, 10);
    EXPECT_GT (checked, 100000);
    EXPECT_GT (checked - silent, 100000); // the waiting blocks at least were all heard
}
