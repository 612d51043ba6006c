#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include "audio/SeatPlacement.h"

#include <map>
#include <optional>
#include <vector>

class AudioController;
class InstrumentMapper;

/** The stage's layout as its documents give it, without any window: the grid's size, the
    named areas and tile entries of "gridOrchestra_xml", the cells of a
    "POSITIONS_INSTRUMENTS_GRID" element, and the standard seating. The stage view reads
    its documents through these functions; quintara-render lays the stage out with
    tilesFor() to place the stems where the stage would show them.

    A stored position is outside data: a cell is read only from exactly two numbers and
    is kept within maxCellsOffGrid of the grid; at most maxCopies copies are made. Any
    thread, as long as the catalogue is not changed meanwhile. */
class StageLayout
{
public:
    static constexpr int columns = 20;
    static constexpr int rows = 15;
    /** Positions read from outside are kept within this many cells of the grid, so that
        pixel arithmetic on them cannot overflow. */
    static constexpr int maxCellsOffGrid = 40;
    /** The most copies one layout may ask for: one per cell. */
    static constexpr int maxCopies = columns * rows;

    /** Named areas ("GROUPS_OF_POSITIONS"): name → ordered cells. */
    using Areas = std::map<juce::String, std::vector<juce::Point<int>>>;

    static int boundedCell (juce::int64 stored) noexcept;
    /** "x y" as a bounded cell; none unless the text holds exactly two tokens. */
    static std::optional<juce::Point<int>> readCell (const juce::String& text);
    /** Reads the document's "GROUPS_OF_POSITIONS" into areas (an area named again is
        replaced). */
    static void readAreas (const juce::XmlElement& gridDocument, Areas& areas);
    /** The "GRID_ORCHESTRA" entry that gives an instrument of a group its tile: the
        group's GROUP entry, which wins, else the instrument's own INSTRUMENT entry. */
    static const juce::XmlElement* findEntry (const juce::XmlElement& gridOrchestra, const AudioController& group,
                                              const AudioController& instrument);

    /** For tiles in catalogue order, the names of the areas their entries seat them in
        (empty: none): the cell each gets in the standard seating, desk by desk through
        its area's cells; none for a tile without an area or beyond its area's cells. */
    static std::vector<std::optional<juce::Point<int>>> seatDesks (const Areas& areas, const juce::StringArray& tileAreas);

    /** Every tile of the stage as the stage view lays it out for a piece: the standard
        seating, then the piece's positions on top of it (null: a piece that stores none).
        Hidden tiles are included and marked. */
    static std::vector<SeatPlacement::Tile> tilesFor (const InstrumentMapper& catalogue, const juce::XmlElement* positions);
};
