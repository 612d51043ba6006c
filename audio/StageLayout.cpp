/*
 * Works out where each instrument's tiles stand, from the bundled grid documents and a piece's
 * stored positions. The catalogue and the grid document together decide which tiles exist; default
 * positions, desk seats and the piece's own positions then move them in that order, each
 * overriding the one before. The smaller functions each read or resolve one part of this and share
 * no state, so they can also be used alone.
 */
#include "audio/StageLayout.h"

#include "audio/InstrumentMapper.h"
#include "core/DecimalText.h"
#include "resources/Resources.h"

#include <algorithm>
#include <set>

int StageLayout::boundedCell (juce::int64 stored) noexcept
{
    // Limited while still 64 bits wide, so the cast cannot wrap: 5000000000 becomes 60, and -100
    // becomes -40.
    return (int) juce::jlimit ((juce::int64) -maxCellsOffGrid, (juce::int64) (columns + maxCellsOffGrid), stored);
}

std::optional<juce::Point<int>> StageLayout::readCell (const juce::String& text)
{
    juce::StringArray tokens;
    // Each single space separates, so "3  4" with two spaces yields an empty middle token and is
    // refused.
    tokens.addTokens (text, " ", "");
    if (tokens.size() != 2)
        return std::nullopt;
    return juce::Point<int> { boundedCell (DecimalText::toInt64 (tokens[0])), boundedCell (DecimalText::toInt64 (tokens[1])) };
}

void StageLayout::readAreas (const juce::XmlElement& gridDocument, Areas& areas)
{
    auto* groupsOfPositions = gridDocument.getChildByName ("GROUPS_OF_POSITIONS");
    if (groupsOfPositions == nullptr)
        return;

    for (auto* area : groupsOfPositions->getChildIterator())
    {
        auto& cells = areas[area->getTagName()];
        cells.clear();
        // A cell that cannot be read is left out, and the ones after it move up one place in the
        // seating order.
        for (auto* pos : area->getChildWithTagNameIterator ("POS"))
            if (const auto cell = readCell (pos->getStringAttribute ("pos")))
                cells.push_back (*cell);
    }
}

const juce::XmlElement* StageLayout::findEntry (const juce::XmlElement& gridOrchestra, const AudioController& group,
                                                const AudioController& instrument)
{
    // An entry without a name attribute reads as empty text and would match an unnamed group, so
    // such a group goes straight to the instrument entries.
    if (group.getName().isNotEmpty())
        for (auto* entry : gridOrchestra.getChildWithTagNameIterator ("GROUP"))
            if (entry->getStringAttribute ("name") == group.getName())
                return entry;

    for (auto* entry : gridOrchestra.getChildWithTagNameIterator ("INSTRUMENT"))
        if ("INSTRUMENT_" + entry->getStringAttribute ("code") == instrument.getName())
            return entry;
    return nullptr;
}

std::vector<std::optional<juce::Point<int>>> StageLayout::seatDesks (const Areas& areas, const juce::StringArray& tileAreas)
{
    std::vector<std::optional<juce::Point<int>>> cells;
    // The next free cell of each area, counted separately. With two cells in an area and three
    // tiles naming it, the third tile gets none.
    std::map<juce::String, size_t> nextSeat;
    for (const auto& areaName : tileAreas)
    {
        // Added before the checks, so that a tile without a seat still takes its place and the
        // result keeps the same indices as tileAreas.
        cells.emplace_back();
        const auto area = areas.find (areaName);
        if (areaName.isEmpty() || area == areas.end())
            continue;
        auto& seat = nextSeat[areaName];
        if (seat < area->second.size())
            cells.back() = area->second[seat++];
    }
    return cells;
}

std::vector<SeatPlacement::Tile> StageLayout::tilesFor (const InstrumentMapper& catalogue, const juce::XmlElement* positions)
{
    struct Placed
    {
        SeatPlacement::Tile tile;
        juce::String area;
    };
    std::vector<Placed> tiles, copies;

    Areas areas;
    // If this document cannot be parsed there are no tiles, the position entries below find
    // nothing to move, and the result is empty.
    if (auto document = juce::parseXML (getResourceText ("gridOrchestra_xml")))
    {
        readAreas (*document, areas);
        if (auto* entries = document->getChildByName ("GRID_ORCHESTRA"))
            for (auto* group : catalogue.getGroups())
                for (auto* instrument : group->getChildren())
                    if (auto* entry = findEntry (*entries, *group, *instrument))
                    {
                        Placed placed;
                        placed.tile.instrument = instrument->getName();
                        // One cell at the corner, kept when the entry's size is not two tokens.
                        placed.tile.cells = { 0, 0, 1, 1 };
                        juce::StringArray size;
                        size.addTokens (entry->getStringAttribute ("size"), " ", "");
                        if (size.size() == 2)
                            placed.tile.cells.setSize (DecimalText::toInt (size[0]), DecimalText::toInt (size[1]));
                        placed.area = entry->getStringAttribute ("group");
                        tiles.push_back (placed);
                    }
    }

    // As the stage applies an element: the first entry of an instrument moves its tile,
    // the next ones are copies of it.
    auto apply = [&] (const juce::XmlElement& element) {
        // Copies belong to one element: those made by the defaults are dropped when the piece's
        // positions are applied. Tiles the piece does not mention keep their place and hidden
        // flag.
        copies.clear();
        std::set<juce::String> placed;
        for (auto* entry : element.getChildWithTagNameIterator ("INSTRUMENT"))
        {
            // Here the code is the full node name, such as "INSTRUMENT_003", whereas the grid
            // document's INSTRUMENT entries leave the prefix out.
            const auto code = entry->getStringAttribute ("code");
            auto tile = std::find_if (tiles.begin(), tiles.end(), [&] (const Placed& p) { return p.tile.instrument == code; });
            if (tile == tiles.end())
                continue;

            auto* target = &*tile;
            if (placed.count (code) != 0)
            {
                if ((int) copies.size() >= maxCopies)
                    continue;
                copies.push_back (*tile);
                // Valid until copies next grows, so the pointer must not be kept beyond this
                // entry.
                target = &copies.back();
            }
            placed.insert (code);
            // A position that cannot be read puts the tile at cell 0, 0.
            target->tile.cells.setPosition (readCell (entry->getStringAttribute ("pos")).value_or (juce::Point<int>()));
            target->tile.hidden = DecimalText::toBool (entry->getStringAttribute ("hide"));
        }
    };

    if (auto defaults = juce::parseXML (getResourceText ("gridOrchestraDefaultPosition_xml")))
        apply (*defaults);
    juce::StringArray tileAreas;
    for (const auto& placed : tiles)
        tileAreas.add (placed.area);
    // Must follow the defaults, since a desk replaces the default position, and precede the
    // piece's positions, which replace both. Copies and tiles without a desk stay where the
    // defaults put them.
    const auto desks = seatDesks (areas, tileAreas);
    for (size_t i = 0; i < tiles.size(); ++i)
        if (desks[i])
            tiles[i].tile.cells.setPosition (*desks[i]);

    if (positions != nullptr)
        apply (*positions);

    std::vector<SeatPlacement::Tile> result;
    // Originals come first in catalogue order, then the copies.
    for (const auto* list : { &tiles, &copies })
        for (const auto& placed : *list)
            result.push_back (placed.tile);
    return result;
}
