#include <gtest/gtest.h>

#include "audio/InstrumentMapper.h"
#include "audio/PlaybackEngine.h"
#include "audio/SeatPlacement.h"
#include "../support/BlockHarness.h"
#include "../support/GeneratedPiece.h"
#include "../support/MixState.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr int blockSize = 512;

/** The equal-power weights, written out here rather than taken from the code under test. */
double leftWeight (double pan) { return std::cos ((pan + 1.0) * pi / 4.0); }
double rightWeight (double pan) { return std::sin ((pan + 1.0) * pi / 4.0); }
double gainOf (double decibels) { return std::pow (10.0, decibels / 20.0); }

using Tiles = std::vector<SeatPlacement::Tile>;

/** Leaves the catalogue's instruments at the centre and the mix tree at rest. */
struct SeatsAtRest
{
    ~SeatsAtRest()
    {
        SeatPlacement::apply ({}, *InstrumentMapper::getInstance());
        resetMixTree();
    }
};

/** Plays a piece from its start and renders player blocks, calling before (when given)
    ahead of each; returns every block, channel by channel. */
std::vector<float> render (const GeneratedPiece& piece, int blocks, const std::function<void (PlaybackEngine&, int)>& before = {},
                           int size = blockSize)
{
    InstrumentMapper::getInstance();
    PlaybackEngine engine;
    BlockHarness<PlaybackEngine> h (engine, size);
    engine.setOfflineRendering (true);
    engine.prepare (size, 44100.0);
    engine.loadFolder (piece.audioFolder(), {});
    engine.play();

    std::vector<float> samples;
    for (int b = 0; b < blocks; ++b)
    {
        if (before)
            before (engine, b);
        h.block();
        for (int channel = 0; channel < 2; ++channel)
            samples.insert (samples.end(), h.buffer.getReadPointer (channel), h.buffer.getReadPointer (channel) + size);
    }
    engine.unload();
    return samples;
}

/** The last sample of each side once the fade-in and the glides are over. */
std::pair<double, double> settledLevels (const GeneratedPiece& piece, bool seated)
{
    const auto samples = render (piece, 16, [seated] (PlaybackEngine& engine, int) { engine.setSeatPlacement (seated); });
    const auto last = samples.size() - (size_t) (2 * blockSize);
    return { samples[last + blockSize - 1], samples[last + 2 * blockSize - 1] };
}

bool sameBits (const std::vector<float>& a, const std::vector<float>& b, int block)
{
    const auto offset = (size_t) (2 * blockSize * block);
    return std::memcmp (a.data() + offset, b.data() + offset, sizeof (float) * 2 * blockSize) == 0;
}
} // namespace

// Where the tiles stand decides the pan (column 0 → −0.8, column 19 → +0.8) and the level
// (row 14 → 0 dB, row 0 → −4 dB), both linear, from the mean of the drawn tiles' centres.
TEST (SeatPlacement, TilesGiveThePanAndTheDepth)
{
    const struct
    {
        const char* what;
        Tiles tiles;
        double pan, decibels;
    } cases[] = {
        { "left edge, front", { { "I", { 0, 14, 1, 1 } } }, -0.8, 0.0 },
        { "right edge, back", { { "I", { 19, 0, 1, 1 } } }, 0.8, -4.0 },
        { "a 2 x 2 tile: its centre cell", { { "I", { 18, 0, 2, 2 } } }, -0.8 + 1.6 * 18.5 / 19.0, -4.0 * 13.5 / 14.0 },
        { "centre column, middle row", { { "I", { 9, 7, 2, 1 } } }, 0.0, -2.0 },
        { "copies: the mean of their centres", { { "I", { 0, 14, 1, 1 } }, { "I", { 19, 0, 1, 1 } } }, 0.0, -2.0 },
        { "three copies", { { "I", { 0, 14, 1, 1 } }, { "I", { 0, 0, 1, 1 } }, { "I", { 3, 7, 1, 1 } } }, -0.8 + 1.6 * 1.0 / 19.0, -2.0 },
        { "beyond the back left corner", { { "I", { -40, -40, 1, 1 } } }, -0.8, -4.0 },
        { "beyond the front right corner", { { "I", { 60, 55, 1, 1 } } }, 0.8, 0.0 },
        { "a hidden tile beside a drawn one", { { "I", { 0, 14, 1, 1 }, true }, { "I", { 19, 14, 1, 1 } } }, 0.8, 0.0 },
        { "hidden tiles only", { { "I", { 0, 0, 1, 1 }, true } }, -0.8, -4.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto tiles = c.tiles;
        // Another instrument's tile changes nothing.
        tiles.push_back ({ "J", { 5, 5, 1, 1 } });
        const auto seats = SeatPlacement::place (tiles);
        ASSERT_EQ (seats.count ("I"), (size_t) 1);
        const auto& seat = seats.at ("I");
        EXPECT_NEAR (seat.pan, c.pan, 1.0e-6);
        EXPECT_NEAR (seat.decibels, c.decibels, 1.0e-5);
        EXPECT_NEAR (seat.left, leftWeight (c.pan) * gainOf (c.decibels), 1.0e-6);
        EXPECT_NEAR (seat.right, rightWeight (c.pan) * gainOf (c.decibels), 1.0e-6);
    }
}

// Each case renders a one-stem piece with placement off and on: the sides come out at the
// off level times the seat's weights; a stereo stem keeps its two different channels.
TEST (SeatPlacement, TheEngineRendersStemsFromTheirSeats)
{
    SeatsAtRest rest;
    auto* catalogue = InstrumentMapper::getInstance();
    resetMixTree();

    const struct
    {
        const char* what;
        int channels;
        float left, right;
        juce::Rectangle<int> cells;
        double pan, decibels;
    } cases[] = {
        { "mono at the left edge, front", 1, 0.1f, 0.1f, { 0, 14, 1, 1 }, -0.8, 0.0 },
        { "mono at the right edge, back", 1, 0.1f, 0.1f, { 19, 0, 1, 1 }, 0.8, -4.0 },
        { "mono in the middle", 1, 0.1f, 0.1f, { 9, 7, 2, 1 }, 0.0, -2.0 },
        { "stereo at the left edge, front", 2, 0.2f, 0.05f, { 0, 14, 1, 1 }, -0.8, 0.0 },
        { "stereo at the right edge, front", 2, 0.2f, 0.05f, { 19, 14, 1, 1 }, 0.8, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        GeneratedPiece piece;
        piece.addStem ("003_flute.wav", 200 * blockSize,
                       [&c] (int channel, juce::int64) { return channel == 0 ? c.left : c.right; }, c.channels);
        SeatPlacement::apply (SeatPlacement::place ({ { "INSTRUMENT_003", c.cells } }), *catalogue);

        const auto [offLeft, offRight] = settledLevels (piece, false);
        ASSERT_NEAR (offLeft, c.left, 1.0e-3);
        ASSERT_NEAR (offRight, c.channels == 1 ? c.left : c.right, 1.0e-3);

        const auto [left, right] = settledLevels (piece, true);
        EXPECT_NEAR (left, offLeft * leftWeight (c.pan) * gainOf (c.decibels), 1.0e-6);
        EXPECT_NEAR (right, offRight * rightWeight (c.pan) * gainOf (c.decibels), 1.0e-6);
        // At ±0.8 the sides stand in the ratio cot (π / 20) (times the stem's own ratio).
        if (std::abs (c.pan) > 0.5)
        {
            const double ratio = (left / offLeft) / (right / offRight);
            const double expected = 1.0 / std::tan (pi / 20.0);
            EXPECT_NEAR (c.pan < 0 ? ratio : 1.0 / ratio, expected, 1.0e-4);
        }
    }
}

TEST (SeatPlacement, TheBackRowPlaysFourDecibelsBelowTheFrontRow)
{
    SeatsAtRest rest;
    auto* catalogue = InstrumentMapper::getInstance();
    resetMixTree();
    GeneratedPiece piece;
    piece.addStem ("033_horn.wav", 200 * blockSize, GeneratedPiece::constant (0.25f), 1);

    std::map<int, double> levels;
    for (const int row : { 0, 14 })
    {
        SeatPlacement::apply (SeatPlacement::place ({ { "INSTRUMENT_033", { 4, row, 1, 1 } } }), *catalogue);
        const auto [left, right] = settledLevels (piece, true);
        levels[row] = std::hypot (left, right);
    }
    EXPECT_NEAR (20.0 * std::log10 (levels[0] / levels[14]), -4.0, 1.0e-4);
}

// With placement off the mix is the one the engine has always made, whatever seats the
// instruments have; switched on for a while, the blocks after its glide back are again
// identical to the last bit.
TEST (SeatPlacement, OffRendersBitForBitAsWithoutIt)
{
    SeatsAtRest rest;
    auto* catalogue = InstrumentMapper::getInstance();
    resetMixTree();
    GeneratedPiece piece;
    piece.addStem ("003_flute.wav", 200 * blockSize, [] (int, juce::int64 frame) { return 0.3f * (float) std::sin (0.013 * (double) frame); }, 1);
    piece.addStem ("077_violins.wav", 200 * blockSize,
                   [] (int channel, juce::int64 frame) { return 0.2f * (float) std::sin ((channel == 0 ? 0.02 : 0.031) * (double) frame); });

    constexpr int blocks = 60;
    const auto reference = render (piece, blocks);

    SeatPlacement::apply (SeatPlacement::place ({ { "INSTRUMENT_003", { 0, 0, 1, 1 } }, { "INSTRUMENT_077", { 17, 3, 2, 1 } } }),
                          *catalogue);
    const auto neverOn = render (piece, blocks, [] (PlaybackEngine& engine, int b) {
        if (b == 0)
        {
            engine.setSeatPlacement (true);
            engine.setSeatPlacement (false);
        }
    });
    EXPECT_EQ (std::memcmp (reference.data(), neverOn.data(), sizeof (float) * reference.size()), 0);

    constexpr int onAt = 20, offAt = 30;
    const int glideBlocks = (int) std::ceil (PlaybackEngine::seatGlideMs / 1000.0 * 44100.0 / blockSize);
    ASSERT_EQ (glideBlocks, 2);
    const auto flipped = render (piece, blocks, [] (PlaybackEngine& engine, int b) {
        if (b == onAt)
            engine.setSeatPlacement (true);
        if (b == offAt)
            engine.setSeatPlacement (false);
    });
    ASSERT_EQ (flipped.size(), reference.size());
    for (int b = 0; b < blocks; ++b)
    {
        SCOPED_TRACE (b);
        // The music is playing in every block compared after the fade-in.
        if (b > 14)
        {
            EXPECT_GT (juce::FloatVectorOperations::findMaximum (reference.data() + 2 * blockSize * b, 2 * blockSize), 0.1f);
        }
        // On, and the blocks that glide back, differ; every other block is the same.
        EXPECT_EQ (sameBits (reference, flipped, b), b < onAt || b >= offAt + glideBlocks);
    }
}

// Switching placement on glides over 20 ms whatever the device's block: at 64 frames the
// first block has gone only its share of the way, never the whole step (a click on a bass
// moved to the edge); at 1024 the glide spans the block. A steady stem at the left edge
// shows the right side's gain sample by sample: it falls steadily and arrives within a
// block of the 20 ms.
TEST (SeatPlacement, SwitchingOnGlidesOverTwentyMillisecondsAtEveryBlockSize)
{
    SeatsAtRest rest;
    resetMixTree();
    GeneratedPiece piece;
    piece.addStem ("003_flute.wav", 200 * blockSize, GeneratedPiece::constant (0.25f), 1);
    SeatPlacement::apply (SeatPlacement::place ({ { "INSTRUMENT_003", { 0, 14, 1, 1 } } }), *InstrumentMapper::getInstance());

    const int glide = (int) std::lround (PlaybackEngine::seatGlideMs / 1000.0 * 44100.0);
    constexpr int switchAt = 32768; // after the fade-in, on a block's start at every size
    for (const int size : { 64, 256, 1024 })
    {
        SCOPED_TRACE (size);
        const int blocks = (switchAt + glide) / size + 3;
        const auto samples = render (piece, blocks, [size] (PlaybackEngine& engine, int b) {
            engine.setSeatPlacement (b * size >= switchAt);
        }, size);
        // The right side at sample j of the piece.
        auto right = [&] (int j) { return (double) samples[(size_t) (2 * size * (j / size) + size + j % size)]; };

        const double before = right (switchAt - 1), after = before * rightWeight (-0.8);
        ASSERT_NEAR (before, 0.25, 1.0e-3);
        EXPECT_NEAR (right (switchAt), before, 1.0e-6);
        // 64 samples in: at most its share of the 20 ms (plus a little for the longest block).
        const double share = (before - right (switchAt + 63)) / (before - after);
        EXPECT_GT (share, 0.0);
        EXPECT_LT (share, 64.0 / glide + 0.01);
        for (int j = switchAt; j < switchAt + glide + size; ++j)
            ASSERT_LE (right (j + 1), right (j) + 1.0e-7) << j;
        EXPECT_NEAR (right (switchAt + glide + size - 1), after, 1.0e-6);
    }
}
