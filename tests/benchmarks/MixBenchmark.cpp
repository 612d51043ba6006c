// Prints the cost of the mix tree's per-block work on the audio thread: effectiveGain for
// 150 tracks, as the player asks it once per track and block.
#include "audio/InstrumentMapper.h"
#include "../support/TestTrack.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

int main()
{
    // Keeps JUCE initialised until main returns; it is declared first, so the catalogue and tracks
    // below are destroyed before it.
    juce::ScopedJuceInitialiser_GUI juce;
    InstrumentMapper catalogue;
    TestTrackList player;

    std::vector<AudioController*> tracks;
    // Codes are padded to three digits, so 7 is looked up as "007". Codes without a node and code
    // 75 are passed over, and the loop ends early at 150 tracks.
    for (int code = 1; code <= 158 && tracks.size() < 150; ++code)
        if (auto* node = catalogue.findInstrument (juce::String (code).paddedLeft ('0', 3)); node != nullptr && code != 75)
            tracks.push_back (&player.attach (*node));
    catalogue.refreshPresence();
    catalogue.getSections()[0]->volume = -3.0;
    catalogue.findInstrument ("033")->setSolo (true);

    constexpr int blocks = 200000;
    std::vector<double> nanoseconds;
    nanoseconds.reserve (blocks);
    // The gains are summed and the sum printed at the end, so the timed calls have a visible
    // result and cannot be optimised away.
    float sink = 0.0f;

    for (int block = 0; block < blocks; ++block)
    {
        const auto start = std::chrono::steady_clock::now();
        for (auto* track : tracks)
            sink += track->effectiveGain();
        const auto end = std::chrono::steady_clock::now();
        nanoseconds.push_back (std::chrono::duration<double, std::nano> (end - start).count());
    }

    std::sort (nanoseconds.begin(), nanoseconds.end());
    // 512 / 44100 s is about 11.61 million ns, so a median of 11,610 ns would print as 0.1 %.
    const double blockNs = 512.0 / 44100.0 * 1.0e9;
    std::printf ("effectiveGain for %zu tracks per block (%d blocks):\n", tracks.size(), blocks);
    std::printf ("  median %.0f ns, 99th percentile %.0f ns, maximum %.0f ns\n", nanoseconds[blocks / 2],
                 nanoseconds[(size_t) (blocks * 0.99)], nanoseconds.back());
    std::printf ("  median share of a 512-sample block at 44.1 kHz: %.5f %%\n", 100.0 * nanoseconds[blocks / 2] / blockNs);
    std::printf ("  (checksum %.1f)\n", sink);
    return 0;
}
