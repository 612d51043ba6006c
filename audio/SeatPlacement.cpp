/*
 * Turns the tiles on the stage into a left and right gain for each instrument. Tile centres are
 * averaged per instrument, the mean cell becomes a pan and a level, and the two are multiplied
 * into the gains that are finally written to the catalogue's nodes. No state is kept between
 * calls, so seats must be placed and applied again after the tiles change.
 */
#include "audio/SeatPlacement.h"

#include "audio/InstrumentMapper.h"
#include "audio/StageLayout.h"

#include <cmath>

float SeatPlacement::panForColumn (float column) noexcept
{
    constexpr auto last = (float) (StageLayout::columns - 1);
    // A NaN would pass through jlimit unchanged, so a column that is not finite becomes the
    // middle, 9.5, which pans to 0.
    const auto kept = juce::jlimit (0.0f, last, std::isfinite (column) ? column : last / 2.0f);
    // Column 14.25 is three quarters of the way to 19, so it pans to -0.8 + 1.6 * 0.75 = 0.4.
    return -panLimit + 2.0f * panLimit * kept / last;
}

float SeatPlacement::decibelsForRow (float row) noexcept
{
    constexpr auto front = (float) (StageLayout::rows - 1);
    const auto kept = juce::jlimit (0.0f, front, std::isfinite (row) ? row : front);
    // Row 7 is halfway back and gives -4 * 7 / 14 = -2 dB.
    return backRowDecibels * (front - kept) / front;
}

std::pair<float, float> SeatPlacement::equalPower (float pan) noexcept
{
    // Maps -1..1 to 0..π/2, where the squares of cosine and sine add up to 1. Pan 0 gives about
    // 0.707 on both sides.
    const double angle = ((double) juce::jlimit (-1.0f, 1.0f, pan) + 1.0) * juce::MathConstants<double>::pi / 4.0;
    return { (float) std::cos (angle), (float) std::sin (angle) };
}

SeatPlacement::Seat SeatPlacement::seatAt (float column, float row) noexcept
{
    Seat seat;
    seat.pan = panForColumn (column);
    seat.decibels = decibelsForRow (row);
    const auto [left, right] = equalPower (seat.pan);
    const auto depth = (float) std::pow (10.0, (double) seat.decibels / 20.0);
    seat.left = left * depth;
    seat.right = right * depth;
    return seat;
}

juce::Point<float> SeatPlacement::centreOf (juce::Rectangle<int> cells) noexcept
{
    // In doubles: a rectangle read from outside may be as large as an int allows.
    return { (float) ((double) cells.getX() + ((double) cells.getWidth() - 1.0) / 2.0),
             (float) ((double) cells.getY() + ((double) cells.getHeight() - 1.0) / 2.0) };
}

std::map<juce::String, SeatPlacement::Seat> SeatPlacement::place (const std::vector<Tile>& tiles)
{
    struct Sum
    {
        double column = 0.0, row = 0.0;
        int count = 0;
    };
    std::map<juce::String, Sum> sums;
    // Filled in a pass of its own, because a hidden tile may come before the drawn one that rules
    // it out.
    std::map<juce::String, bool> drawn;
    for (const auto& tile : tiles)
        drawn[tile.instrument] = drawn[tile.instrument] || ! tile.hidden;

    for (const auto& tile : tiles)
    {
        if (tile.hidden && drawn[tile.instrument])
            continue;
        const auto centre = centreOf (tile.cells);
        // The entry is created after the skip above, so an instrument in sums has a count of at
        // least 1 and the division below never meets zero.
        auto& sum = sums[tile.instrument];
        sum.column += centre.x;
        sum.row += centre.y;
        ++sum.count;
    }

    std::map<juce::String, Seat> seats;
    for (const auto& [instrument, sum] : sums)
        seats[instrument] = seatAt ((float) (sum.column / sum.count), (float) (sum.row / sum.count));
    return seats;
}

void SeatPlacement::apply (const std::map<juce::String, Seat>& seats, InstrumentMapper& catalogue)
{
    const auto centre = seatAt ((float) (StageLayout::columns - 1) / 2.0f, (float) (StageLayout::rows - 1));
    for (auto* group : catalogue.getGroups())
        for (auto* instrument : group->getChildren())
        {
            const auto found = seats.find (instrument->getName());
            const auto& seat = found != seats.end() ? found->second : centre;
            instrument->setSeatGains (seat.left, seat.right);
        }
}
