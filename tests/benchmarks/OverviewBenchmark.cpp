// Prints what the waveform overview of a piece costs: the time to read every stem's peaks
// (as the player's overview builder does: one thread per core, at the lowest priority),
// the cache file's size, and the time to
// read the cache back and lay it out over a 970-pixel position bar, as an opened piece
// whose overview is cached does.
//
//     quintara_overview_benchmark PIECE_FOLDER [STORED_SAMPLE_MODE]
#include "audio/PlaybackEngine.h"
#include "audio/WaveOverview.h"
#include "transport/OverviewBuilder.h"

#include <chrono>
#include <cstdio>

int main (int argc, char* argv[])
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: quintara_overview_benchmark PIECE_FOLDER [STORED_SAMPLE_MODE]\n");
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File piece (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1])));
    const int mode = argc > 2 ? juce::String (argv[2]).getIntValue() : 1;
    const auto files = PlaybackEngine::audioFiles (piece.getChildFile ("Audio Files"));
    if (files.isEmpty())
    {
        std::fprintf (stderr, "no audio files in %s\n", piece.getFullPathName().toRawUTF8());
        return 1;
    }

    using Clock = std::chrono::steady_clock;
    auto seconds = [] (Clock::time_point from) { return std::chrono::duration<double> (Clock::now() - from).count(); };

    // As the player makes it: the builder's threads, at the lowest priority, into a cache.
    const auto cacheFile = juce::File::createTempFile (".qov");
    std::vector<WaveOverview::Stem> stems;
    double audioSeconds = 0.0;
    const auto computeStart = Clock::now();
    {
        OverviewBuilder builder (files, mode, cacheFile);
        while (! builder.isFinished())
            juce::Thread::sleep (5);
        for (const auto& stem : builder.takeReady())
        {
            audioSeconds += stem->getNumWindows() * WaveOverview::windowMs / 1000.0;
            stems.push_back (*stem);
        }
    }
    const double computeSeconds = seconds (computeStart);
    const auto bytes = WaveOverview::serialise (stems);

    // Opened again: the file read and checked, and every stem laid out over the bar.
    constexpr int width = 970;
    const auto readStart = Clock::now();
    juce::MemoryBlock read;
    cacheFile.loadFileAsData (read);
    const auto parsed = WaveOverview::parse (read.getData(), read.getSize());
    std::vector<std::uint8_t> columns ((size_t) width * 2);
    double sink = 0.0;
    if (parsed)
        for (const auto& stem : *parsed)
        {
            const double perColumn = (double) stem.getNumWindows() / width;
            for (int c = 0; c < width; ++c)
            {
                std::uint8_t peak = 0;
                for (int w = (int) (c * perColumn); w < juce::jmin (stem.getNumWindows(), (int) ((c + 1) * perColumn) + 1); ++w)
                    peak = juce::jmax (peak, stem.peaks[(size_t) (2 * w)]);
                columns[(size_t) c] = peak;
                sink += peak;
            }
        }
    const double readSeconds = seconds (readStart);
    cacheFile.deleteFile();

    std::printf ("%d stems, %.0f s of audio in all (%.1f min the longest)\n", (int) stems.size(), audioSeconds,
                 stems.empty() ? 0.0 : (double) std::max_element (stems.begin(), stems.end(), [] (auto& a, auto& b) {
                                                  return a.getNumWindows() < b.getNumWindows();
                                              })->getNumWindows() * WaveOverview::windowMs / 60000.0);
    std::printf ("  peaks read from the stems: %.2f s (%.0f x real time in all, %d threads)\n", computeSeconds,
                 computeSeconds > 0.0 ? audioSeconds / computeSeconds : 0.0,
                 juce::jmin (OverviewBuilder::maxThreads, juce::SystemStats::getNumCpus()));
    std::printf ("  cache file: %.2f MB\n", (double) bytes.getSize() / 1.0e6);
    std::printf ("  cached overview read, checked and laid out over %d px: %.1f ms%s\n", width, readSeconds * 1000.0,
                 sink < 0.0 ? " " : "");
    return parsed ? 0 : 1;
}
