#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <vector>

class InstrumentMapper;

/** Listening from a seat: every instrument placed in the stereo image by where its tiles
    stand on the stage, and lowered by how far back they stand.

    A tile is a rectangle of cells on the stage grid (columns 0..19 from the left, rows
    0..14 from the back). Its centre cell, (x + (w − 1) / 2, y + (h − 1) / 2), kept on the
    grid, decides: the column pans linearly from −panLimit (column 0) to +panLimit (column
    19), and the row lowers linearly in decibels from 0 dB (row 14, the front edge) to
    backRowDecibels (row 0). An instrument drawn by several tiles sits at the mean of their
    centres.

    The pan is equal-power: left = cos ((p + 1) π / 4), right = sin ((p + 1) π / 4). A
    mono stem is spread over both sides by these weights; a stereo stem keeps its two
    channels and is balanced by the same weights, so a centred stem of either kind plays
    3 dB below its level with placement off.

    Pure arithmetic, apart from apply(), which writes the result to the catalogue's nodes
    (message thread). */
class SeatPlacement
{
public:
    /** One tile: the instrument node it draws ("INSTRUMENT_003") and its cells. */
    struct Tile
    {
        juce::String instrument;
        juce::Rectangle<int> cells;
        /** Not drawn: counts only for an instrument none of whose tiles is drawn. */
        bool hidden = false;
    };

    /** Where one instrument sits and what it plays at there. */
    struct Seat
    {
        float pan = 0.0f;
        float decibels = 0.0f;
        /** The channel gains: the equal-power weights times the depth's gain. */
        float left = 0.0f, right = 0.0f;
    };

    static constexpr float panLimit = 0.8f;
    static constexpr float backRowDecibels = -4.0f;

    /** The pan of a centre column (kept within 0..19). */
    static float panForColumn (float column) noexcept;
    /** The level of a centre row (kept within 0..14), in decibels. */
    static float decibelsForRow (float row) noexcept;
    /** The equal-power weights of a pan in −1..1: { left, right }. */
    static std::pair<float, float> equalPower (float pan) noexcept;

    /** The seat of a centre cell. */
    static Seat seatAt (float column, float row) noexcept;
    /** The centre cell of a tile's rectangle. */
    static juce::Point<float> centreOf (juce::Rectangle<int> cells) noexcept;

    /** Each instrument's seat, from the mean of its drawn tiles' centres (of all its
        tiles when none is drawn). */
    static std::map<juce::String, Seat> place (const std::vector<Tile>& tiles);

    /** Writes the seat gains of every instrument of the catalogue: a placed one its seat's,
        any other the centre of the front row's. Message thread. */
    static void apply (const std::map<juce::String, Seat>& seats, InstrumentMapper& catalogue);
};
