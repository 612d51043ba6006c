/*
 * Computes track gains on one thread while another changes mute, solo and volume at random, and
 * counts the gains that no combination of settings could give. Volumes come from three values, so
 * the possible gains can be listed beforehand, 27 products and silence, and a half-updated result
 * stands out. The reading thread reports through atomics, and the totals are checked after it has
 * been joined.
 */
#include <gtest/gtest.h>

#include "audio/InstrumentMapper.h"
#include "../support/TestTrack.h"

#include <random>
#include <set>
#include <thread>

namespace
{
constexpr float settableDecibels[] = { -6.0f, 0.0f, 6.0f };

float gainOf (float decibels) { return std::pow (10.0f, decibels / 20.0f); }

// Every gain a track can have while section, group and instrument volumes are taken from
// settableDecibels: their product, computed the way the tree propagates it, or silence.
std::vector<float> possibleGains()
{
    std::vector<float> gains { 0.0f };
    for (float section : settableDecibels)
        for (float group : settableDecibels)
            for (float instrument : settableDecibels)
                gains.push_back (gainOf (instrument) * (gainOf (group) * (gainOf (section) * 1.0f)));
    return gains;
}

// The tolerance is relative above a gain of 1 and absolute below it: a gain of 7.94 (+18 dB) may
// be off by about 8e-6, one of 0.126 by 1e-6.
bool isPossible (float gain, const std::vector<float>& gains)
{
    for (float g : gains)
        if (std::abs (g - gain) <= 1.0e-6f * std::max (1.0f, g))
            return true;
    return false;
}
} // namespace

// One thread sets mute, solo and volume anywhere in the tree while another computes the
// gains of 150 tracks, as the audio thread does on every block.
TEST (MixConcurrency, GainsReadDuringChangesAreAlwaysPossibleOnes)
{
    InstrumentMapper catalogue;
    TestTrackList player;

    std::vector<AudioController*> instruments;
    // The lookup takes three digits, so 7 becomes "007". Codes without a node are skipped, and the
    // assert below makes sure that 150 remain.
    for (int code = 1; code <= 158 && instruments.size() < 150; ++code)
        if (auto* node = catalogue.findInstrument (juce::String (code).paddedLeft ('0', 3)); node != nullptr && code != 75)
            instruments.push_back (node);
    ASSERT_EQ (instruments.size(), 150u);

    std::vector<AudioController*> tracks;
    for (auto* instrument : instruments)
        tracks.push_back (&player.attach (*instrument));
    catalogue.refreshPresence();

    std::vector<AudioController*> targets (instruments.begin(), instruments.end());
    for (auto* section : catalogue.getSections())
        targets.push_back (section);
    for (auto* group : catalogue.getGroups())
        targets.push_back (group);

    const auto gains = possibleGains();
    std::atomic<bool> running { true };
    std::atomic<long> blocks { 0 }, impossible { 0 }, silent { 0 };

    std::thread audio ([&] {
        while (running.load())
        {
            for (auto* track : tracks)
            {
                const float gain = track->effectiveGain();
                if (! isPossible (gain, gains))
                    impossible.fetch_add (1);
                if (gain == 0.0f)
                    silent.fetch_add (1);
            }
            blocks.fetch_add (1);
        }
    });

    std::mt19937 random (1234);
    const auto deadline = juce::Time::getMillisecondCounter() + 1500;
    int changes = 0;
    // Runs for at least 1.5 seconds, and longer on a slow machine until the reader has got through
    // 100 blocks.
    while (juce::Time::getMillisecondCounter() < deadline || blocks.load() < 100)
    {
        auto* node = targets[random() % targets.size()];
        switch (random() % 3)
        {
            case 0: node->setMute (random() % 4 == 0); break;
            case 1: node->setSolo (random() % 8 == 0); break;
            default: node->volume = (double) settableDecibels[random() % 3]; break;
        }
        ++changes;
    }

    // The reader has to be stopped and joined before the tracks and the catalogue go out of scope.
    running = false;
    audio.join();

    EXPECT_EQ (impossible.load(), 0);
    EXPECT_GT (blocks.load(), 100);
    // Without any silence seen, the mutes and solos would not have reached the reader and the test
    // would prove little.
    EXPECT_GT (silent.load(), 0);
    EXPECT_GT (changes, 1000);
}
