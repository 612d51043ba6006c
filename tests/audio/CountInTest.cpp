#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/CountIn.h"
#include "audio/InstrumentMapper.h"
#include "audio/PlaybackEngine.h"
#include "../support/GeneratedPiece.h"
#include "../support/MixState.h"

namespace
{
constexpr double pieceRate = 44100.0;
// Bars of 2 s, then of 1.5 s: a count-in lasts the bar it leads into.
const std::vector<juce::int64> barStarts { 0, 88200, 154350, 220500, 286650, 352800 };
constexpr juce::int64 pieceFrames = 441000;
constexpr int markerFrames = 200;

/** A stem that is silent but for a burst at the start of every bar, so the first sample
    of a bar is the first sound after silence. */
float marker (int, juce::int64 frame)
{
    for (auto start : barStarts)
        if (frame >= start && frame < start + markerFrames)
            return 0.5f;
    return 0.0f;
}

struct Device
{
    double rate;
    int blockSize;
};

/** An engine on a device, with the generated piece loaded, its bars known, the speed set
    and the stretcher settled, paused at a bar's start. */
struct CountInEngine
{
    CountInEngine (const juce::File& audioFolder, Device d, int speedPercent, int beats, juce::int64 start)
        : device (d), block (2, d.blockSize)
    {
        InstrumentMapper::getInstance();
        resetMixTree();
        engine.setOfflineRendering (true);
        engine.prepare (device.blockSize, device.rate);
        engine.loadFolder (audioFolder, {});
        engine.setBarStarts (barStarts);
        engine.setCountInBeats (beats);
        engine.setTempoPercent (speedPercent);
        engine.requestStretching (speedPercent);
        engine.requestSeek (start, true, true);
        for (int i = 0; i < 40; ++i)
            render (1);
        out.clear();
    }

    void render (int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            engine.renderDeviceBlock (juce::AudioSourceChannelInfo (&block, 0, device.blockSize));
            for (int i = 0; i < device.blockSize; ++i)
                out.push_back (block.getSample (0, i));
            beatsHeard.push_back (engine.getCountInBeatHeard());
        }
    }

    void renderSeconds (double seconds) { render ((int) std::ceil (seconds * device.rate / device.blockSize)); }

    Device device;
    PlaybackEngine engine;
    juce::AudioBuffer<float> block;
    std::vector<float> out;
    std::vector<int> beatsHeard;
};

/** Where sound starts after at least gap frames of exact silence, from frame from on. */
std::vector<juce::int64> onsets (const std::vector<float>& samples, size_t from = 0, int gap = 400)
{
    std::vector<juce::int64> found;
    int silent = gap;
    for (size_t i = from; i < samples.size(); ++i)
    {
        if (samples[i] != 0.0f)
        {
            if (silent >= gap)
                found.push_back ((juce::int64) i);
            silent = 0;
        }
        else
        {
            ++silent;
        }
    }
    return found;
}

juce::int64 barLength (size_t index) { return barStarts[index + 1] - barStarts[index]; }
} // namespace

// The clicks sit a beat apart, the beat being the bar about to play divided by the beats
// and stretched by the speed; the music's first sample comes one beat after the last
// click: exactly at the piece's own rate, within the resampler's few samples elsewhere.
TEST (CountIn, ClicksFollowTheBarAboutToPlayAndTheSpeedOnEveryDevice)
{
    GeneratedPiece piece;
    piece.addStem ("001_marker.wav", pieceFrames, marker, 2, 32);

    struct Case
    {
        Device device;
        int speed;
        size_t bar;
        int beats;
    };
    const Case cases[] = {
        { { 44100.0, 512 }, 0, 0, 4 },   { { 44100.0, 512 }, 0, 1, 4 },   { { 44100.0, 512 }, -20, 0, 4 },
        { { 44100.0, 256 }, -20, 1, 3 }, { { 44100.0, 333 }, 20, 1, 12 }, { { 48000.0, 480 }, 0, 1, 4 },
        { { 48000.0, 1024 }, -20, 0, 2 }, { { 96000.0, 64 }, 0, 0, 1 },   { { 22050.0, 128 }, -20, 1, 6 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.device.rate) + " Hz, " + juce::String (c.device.blockSize) + " frames, speed "
                      + juce::String (c.speed) + ", bar " + juce::String ((int) c.bar) + ", " + juce::String (c.beats) + " beats");
        CountInEngine e (piece.audioFolder(), c.device, c.speed, c.beats, barStarts[c.bar]);
        ASSERT_TRUE (std::all_of (e.out.begin(), e.out.end(), [] (float s) { return s == 0.0f; }));
        e.engine.play();

        const double tempo = 1.0 + c.speed / 100.0;
        const double beat = (double) barLength (c.bar) / c.beats * c.device.rate / pieceRate / tempo;
        e.renderSeconds ((c.beats + 1) * beat / c.device.rate + 0.5);

        const auto found = onsets (e.out);
        ASSERT_GE (found.size(), (size_t) c.beats + 1);
        // A click starts at zero: its first sound is the frame after its own.
        const auto firstClick = found[0] - 1;
        for (int k = 1; k < c.beats; ++k)
            EXPECT_EQ (found[(size_t) k] - 1 - firstClick, std::llround (k * beat)) << "click " << k;

        const auto musicExpected = firstClick + std::llround (c.beats * beat);
        const auto music = found[(size_t) c.beats];
        const double tolerance = c.device.rate == pieceRate ? 0.0 : 16.0;
        EXPECT_NEAR ((double) (music - musicExpected), 0.0, tolerance);
        EXPECT_EQ (e.engine.getLastCountInFrames(), std::llround (c.beats * beat));

        // Every click peaks at -12 dBFS, the accented first one too.
        for (int k = 0; k < c.beats; ++k)
        {
            const auto at = (size_t) (found[(size_t) k]);
            float peak = 0.0f;
            for (size_t i = at; i < at + (size_t) (0.03 * c.device.rate) && i < e.out.size(); ++i)
                peak = std::max (peak, std::abs (e.out[i]));
            EXPECT_NEAR (juce::Decibels::gainToDecibels (peak), CountIn::clickPeakDb, 0.05) << "click " << k;
        }

        // The strip's count follows the clicks up to the last, then stops with the music.
        int highest = 0;
        for (auto b : e.beatsHeard)
            highest = std::max (highest, b);
        EXPECT_EQ (highest, c.beats);
        EXPECT_EQ (e.beatsHeard.back(), 0);
        EXPECT_FALSE (e.engine.isPaused());
    }
}

// Without a count-in nothing changes: play fades in after its silent blocks, no click.
TEST (CountIn, OffPlaysAsBefore)
{
    GeneratedPiece piece;
    piece.addStem ("001_marker.wav", pieceFrames, marker, 2, 32);
    CountInEngine e (piece.audioFolder(), { 44100.0, 512 }, 0, 0, barStarts[1]);
    e.engine.play();
    e.renderSeconds (0.5);
    const auto found = onsets (e.out);
    ASSERT_FALSE (found.empty());
    // The bar's burst, two blocks late for play's fade and one for the stretcher's delay,
    // rising over the fade from a silent first sample: nothing sounds before it.
    EXPECT_EQ (found[0], 3 * 512 + 1);
    EXPECT_EQ (e.engine.getLastCountInFrames(), 0);
}

// Each time the loop goes round the count-in comes again, with the loop's first bar's
// length; the pass is counted.
TEST (CountIn, EveryPassOfTheLoopIsCountedIn)
{
    GeneratedPiece piece;
    piece.addStem ("001_marker.wav", pieceFrames, marker, 2, 32);
    const Device device { 44100.0, 512 };
    CountInEngine e (piece.audioFolder(), device, 0, 3, barStarts[1]);
    // The loop holds bars 2 and 3 (1.5 s each).
    e.engine.setLoopRange ((double) barStarts[1] / (double) pieceFrames, (double) barStarts[3] / (double) pieceFrames);
    e.engine.setLoopEnabled (true);
    e.engine.play();

    const double beat = (double) barLength (1) / 3.0;
    const double pass = 3.0 * beat + (double) (barStarts[3] - barStarts[1]);
    e.renderSeconds (1.8 * pass / device.rate);
    EXPECT_EQ (e.engine.getLoopPassesCompleted(), 1);

    // Pass one: 3 clicks, the bar 2 burst, the bar 3 burst, and the first block of bar 4's
    // as the loop fades out at its end; then pass two.
    const auto found = onsets (e.out);
    ASSERT_GE (found.size(), (size_t) 6);
    const auto barFourBurst = found[4] + barLength (2);
    size_t secondPass = 5;
    while (secondPass < found.size() && found[secondPass] <= barFourBurst)
        ++secondPass;
    ASSERT_GE (found.size(), secondPass + 5);
    for (size_t passStart : { (size_t) 0, secondPass })
    {
        SCOPED_TRACE ("pass starting at onset " + juce::String ((int) passStart));
        const auto firstClick = found[passStart] - 1;
        for (int k = 1; k < 3; ++k)
            EXPECT_EQ (found[passStart + (size_t) k] - 1 - firstClick, std::llround (k * beat));
        EXPECT_EQ (found[passStart + 3] - firstClick, std::llround (3.0 * beat));
        EXPECT_EQ (found[passStart + 4] - found[passStart + 3], barLength (1));
    }
}

// A pause or a stop while counting in: no music, paused where the music would start.
TEST (CountIn, APauseOrAStopDuringTheCountInStaysAtTheStart)
{
    GeneratedPiece piece;
    piece.addStem ("001_marker.wav", pieceFrames, marker, 2, 32);
    for (bool stop : { false, true })
    {
        SCOPED_TRACE (stop ? "stop" : "pause");
        CountInEngine e (piece.audioFolder(), { 48000.0, 256 }, 0, 4, barStarts[2]);
        e.engine.play();
        e.renderSeconds (0.6);
        ASSERT_GE (e.beatsHeard.back(), 1);
        if (stop)
            e.engine.stopAtStart();
        else
            e.engine.pause();
        const auto before = e.out.size();
        e.renderSeconds (3.0);
        EXPECT_TRUE (e.engine.isPaused());
        EXPECT_EQ (e.engine.getPosition(), barStarts[2]);
        EXPECT_EQ (e.beatsHeard.back(), 0);
        // What follows is at most the end of a click that was sounding: then silence.
        EXPECT_TRUE (onsets (e.out, before + (size_t) (0.05 * 48000.0), 1).empty());
    }
}

TEST (CountIn, BeatLengths)
{
    // A 2 s bar at 44.1 kHz in four beats on a 48 kHz device at 80 %.
    EXPECT_NEAR (CountIn::beatFrames (88200, 4, 44100.0, 48000.0, 0.8), 0.5 * 48000.0 / 0.8, 1.0e-9);
    // No bar map: bars of two seconds.
    EXPECT_NEAR (CountIn::beatFrames (0, 4, 44100.0, 44100.0, 1.0), 22050.0, 1.0e-9);
    // Beats beyond 1..12 are held there; a broken rate gives no count-in.
    EXPECT_NEAR (CountIn::beatFrames (88200, 40, 44100.0, 44100.0, 1.0), 88200.0 / 12.0, 1.0e-9);
    EXPECT_EQ (CountIn::beatFrames (88200, 4, 0.0, 44100.0, 1.0), 0.0);
    // A bar map from outside: bars shorter than a quarter of a second or longer than twenty
    // count in as the default bar.
    EXPECT_NEAR (CountIn::beatFrames (1000, 4, 44100.0, 44100.0, 1.0), 22050.0, 1.0e-9);
    EXPECT_NEAR (CountIn::beatFrames (21 * 44100, 4, 44100.0, 44100.0, 1.0), 22050.0, 1.0e-9);
    EXPECT_NEAR (CountIn::beatFrames (20 * 44100, 4, 44100.0, 44100.0, 1.0), 5.0 * 44100.0, 1.0e-9);
    EXPECT_EQ (CountIn::beatFrames (88200, 4, 44100.0, 44100.0, std::nan ("")), 0.0);
}

// Wherever the music's first frame falls in a block, even a few frames before its end, the
// stretcher's first sequence is filled within that block: no frame of silence is added.
TEST (CountIn, TheMusicStartsOnItsFrameWhereverItFallsInTheBlock)
{
    GeneratedPiece piece;
    piece.addStem ("001_marker.wav", pieceFrames, marker, 2, 32);
    int late = 0;
    for (int blockSize = 500; blockSize <= 530; ++blockSize)
    {
        CountInEngine e (piece.audioFolder(), { 44100.0, blockSize }, -20, 3, barStarts[1]);
        e.engine.play();
        const double beat = (double) barLength (1) / 3.0 / 0.8;
        e.renderSeconds (4.0 * beat / 44100.0 + 0.3);
        const auto found = onsets (e.out);
        ASSERT_GE (found.size(), (size_t) 4);
        if (found[3] - (found[0] - 1) != std::llround (3.0 * beat))
            ++late;
    }
    EXPECT_EQ (late, 0);
}

// The last bar runs on to the end of the file: it counts in as long as the bar before it.
// A seek beyond the loop's end goes back to its start without counting a pass or in; a
// count-in of a piece replaced meanwhile does not keep the next play from playing.
TEST (CountIn, TheLastBarSeeksBeyondTheLoopAndAReplacedPiece)
{
    GeneratedPiece piece;
    piece.addStem ("001_marker.wav", pieceFrames, marker, 2, 32);
    {
        CountInEngine e (piece.audioFolder(), { 44100.0, 512 }, 0, 3, barStarts.back());
        e.engine.play();
        e.renderSeconds (3.0);
        const auto found = onsets (e.out);
        ASSERT_GE (found.size(), (size_t) 2);
        EXPECT_EQ (found[1] - found[0], std::llround (barLength (barStarts.size() - 2) / 3.0));
    }
    {
        CountInEngine e (piece.audioFolder(), { 44100.0, 512 }, 0, 2, barStarts[1]);
        e.engine.setLoopRange ((double) barStarts[1] / (double) pieceFrames, (double) barStarts[3] / (double) pieceFrames);
        e.engine.setLoopEnabled (true);
        e.engine.play();
        e.renderSeconds (2.0);
        ASSERT_EQ (e.engine.getCountInBeatHeard(), 0); // the music plays
        e.engine.requestSeek (barStarts[4] + 1000, false);
        const auto before = e.beatsHeard.size();
        e.renderSeconds (1.0);
        EXPECT_EQ (e.engine.getLoopPassesCompleted(), 0);
        EXPECT_TRUE (std::all_of (e.beatsHeard.begin() + (long) before, e.beatsHeard.end(), [] (int b) { return b == 0; }));
        EXPECT_TRUE (e.engine.isInsideRange());
    }
    {
        GeneratedPiece other;
        other.addStem ("001_other.wav", pieceFrames, GeneratedPiece::constant (0.25f), 2, 32);
        CountInEngine e (piece.audioFolder(), { 44100.0, 512 }, 0, 4, barStarts[1]);
        e.engine.play();
        e.renderSeconds (0.5);
        ASSERT_GE (e.engine.getCountInBeatHeard(), 1);
        e.engine.loadFolder (other.audioFolder(), {});
        EXPECT_TRUE (e.engine.isPaused());
        e.engine.setCountInBeats (0);
        e.engine.play();
        e.renderSeconds (0.5);
        EXPECT_FALSE (e.engine.isPaused());
        EXPECT_EQ (e.engine.getFadeState(), (int) PlaybackEngine::FadeState::idle);
        EXPECT_NEAR (e.out.back(), 0.25f, 1.0e-6f);
    }
}
