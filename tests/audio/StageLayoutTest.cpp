/*
 * Checks the tiles that StageLayout::tilesFor returns, first for a null document and then for an
 * XML document of stored positions. The result for null serves as the baseline: the second result
 * is compared with its size, and an instrument the document leaves out must keep its standard
 * cells. Both helpers work around that call, one wrapping entries in the root element it is given,
 * the other picking one instrument's tiles out of what it returns.
 */
#include <gtest/gtest.h>

#include "audio/InstrumentMapper.h"
#include "audio/StageLayout.h"

#include <algorithm>

namespace
{
// The order of the input is kept, so a test can match the copies of one instrument to its stored
// entries by index.
std::vector<SeatPlacement::Tile> tilesOf (const std::vector<SeatPlacement::Tile>& tiles, const juce::String& instrument)
{
    std::vector<SeatPlacement::Tile> found;
    std::copy_if (tiles.begin(), tiles.end(), std::back_inserter (found),
                  [&] (const SeatPlacement::Tile& tile) { return tile.instrument == instrument; });
    return found;
}

std::unique_ptr<juce::XmlElement> positions (const juce::String& entries)
{
    // The entries must be well-formed: parseXML gives null otherwise, and a null document asks
    // tilesFor for the standard seating.
    return juce::parseXML ("<POSITIONS_INSTRUMENTS_GRID>" + entries + "</POSITIONS_INSTRUMENTS_GRID>");
}
} // namespace

// Without a window: the standard seating (the default positions with the string desks in
// their areas), then a piece's stored positions on top, read as the stage reads them.
TEST (StageLayoutDocuments, TilesForAPieceWithAndWithoutStoredPositions)
{
    const auto& catalogue = *InstrumentMapper::getInstance();
    const auto standard = StageLayout::tilesFor (catalogue, nullptr);

    const std::pair<const char*, juce::Rectangle<int>> seated[] = {
        { "INSTRUMENT_003", { 9, 8, 1, 1 } },   { "INSTRUMENT_061", { 5, 2, 3, 2 } },  { "INSTRUMENT_077", { 8, 11, 1, 1 } },
        { "INSTRUMENT_078", { 7, 11, 1, 1 } },  { "INSTRUMENT_092", { 10, 11, 1, 2 } }, { "INSTRUMENT_100", { 17, 6, 1, 2 } },
    };
    for (const auto& [code, cells] : seated)
    {
        const auto tiles = tilesOf (standard, code);
        // Stops the test before tiles[0] is read from an empty vector.
        ASSERT_EQ (tiles.size(), (size_t) 1) << code;
        EXPECT_EQ (tiles[0].cells, cells) << code;
        EXPECT_FALSE (tiles[0].hidden) << code;
    }

    const auto stored = positions (R"(<INSTRUMENT code="INSTRUMENT_003" pos="4 5"/>
                                      <INSTRUMENT code="INSTRUMENT_003" pos="6 7"/>
                                      <INSTRUMENT code="INSTRUMENT_003" pos="8 9" hide="1"/>
                                      <INSTRUMENT code="INSTRUMENT_004" pos="5"/>
                                      <INSTRUMENT code="INSTRUMENT_005" pos="2 3" hide="yes"/>
                                      <INSTRUMENT code="INSTRUMENT_006" pos="99999999999999999999 -7777777777"/>
                                      <INSTRUMENT code="INSTRUMENT_999" pos="1 1"/>)");
    const auto piece = StageLayout::tilesFor (catalogue, stored.get());
    // Three entries for 003 make three tiles where the standard seating has one, hence two more.
    // The single entries for 004, 005 and 006 move or hide a tile that already exists, and the
    // unknown 999 adds none.
    EXPECT_EQ (piece.size(), standard.size() + 2);

    const auto flutes = tilesOf (piece, "INSTRUMENT_003");
    ASSERT_EQ (flutes.size(), (size_t) 3);
    EXPECT_EQ (flutes[0].cells.getPosition(), juce::Point<int> (4, 5));
    EXPECT_EQ (flutes[1].cells.getPosition(), juce::Point<int> (6, 7));
    EXPECT_EQ (flutes[2].cells.getPosition(), juce::Point<int> (8, 9));
    EXPECT_TRUE (flutes[2].hidden);
    // A position with one number instead of two falls back to 0, 0 as a whole; the 5 is not used
    // as the column.
    EXPECT_EQ (tilesOf (piece, "INSTRUMENT_004")[0].cells.getPosition(), juce::Point<int> (0, 0));
    EXPECT_TRUE (tilesOf (piece, "INSTRUMENT_005")[0].hidden);
    // Numbers too large for an int are held at the ends of a range, here 60 for the column and -40
    // for the row.
    EXPECT_EQ (tilesOf (piece, "INSTRUMENT_006")[0].cells.getPosition(), juce::Point<int> (60, -40));
    // Not named: where the standard seating put it.
    EXPECT_EQ (tilesOf (piece, "INSTRUMENT_077")[0].cells, juce::Rectangle<int> (8, 11, 1, 1));

    // No more copies than cells.
    juce::String many;
    // The columns run from 0 to 19 and then repeat, so many entries name the same cell.
    for (int i = 0; i < 1000; ++i)
        many << "<INSTRUMENT code=\"INSTRUMENT_003\" pos=\"" << (i % 20) << " 1\"/>";
    // The cap counts the copies beyond the first tile, hence the 1 added to it.
    EXPECT_EQ ((int) tilesOf (StageLayout::tilesFor (catalogue, positions (many).get()), "INSTRUMENT_003").size(),
               1 + StageLayout::maxCopies);
}
