#pragma once

#include <juce_graphics/juce_graphics.h>

#include "audio/StageLayout.h"

#include <map>
#include <vector>

class OrchestraWindowInstrument;

/** The stage's coarse grid: 20 columns (0 at the left) by 15 rows (0 at the back, 14 at
    the front edge), each cell a GridBox with the tiles that cover it, and the state that
    every tile of one stage shares (the cell edge in pixels, whether tiles glow, whether
    they follow the presence of their instruments, the tile under the mouse).

    Cells list shown tiles only: a tile is entered into the cells it covers when it shows
    and removed when it hides or moves. Cells outside the grid are ignored, so a tile may
    stand partly or wholly off it. Message thread.
*/
class StageGrid
{
public:
    static constexpr int columns = StageLayout::columns;
    static constexpr int rows = StageLayout::rows;

    /** Positions read from outside are kept within this many cells of the grid, so that
        pixel arithmetic on them cannot overflow. */
    static constexpr int maxCellsOffGrid = StageLayout::maxCellsOffGrid;

    struct GridBox
    {
        int column = 0, row = 0;
        /** The tiles that cover the cell, in the order they came; each at most once. */
        std::vector<OrchestraWindowInstrument*> occupants;
    };

    StageGrid();

    /** The cell at column x, row y, or none outside the grid. */
    GridBox* getCell (int x, int y) noexcept;
    const GridBox* getCell (int x, int y) const noexcept;

    /** Enters the tile into (or removes it from) every cell of area that lies on the grid. */
    void enter (OrchestraWindowInstrument& tile, juce::Rectangle<int> area);
    void leave (OrchestraWindowInstrument& tile, juce::Rectangle<int> area);
    /** Removes the tile from every cell, wherever it is listed. */
    void forget (OrchestraWindowInstrument& tile);

    /** The cell edge c = stageAreaWidth / 20 (cells are square; the height is not used). */
    void setStageWidth (int stageAreaWidth) noexcept { cellEdge = (float) stageAreaWidth / (float) columns; }
    float getCellEdge() const noexcept { return cellEdge; }

    /** (int (x·c), int (y·c), int (w·c), int (h·c)), each product truncated toward zero. */
    juce::Rectangle<int> pixelBounds (juce::Rectangle<int> cells) const noexcept;

    static int boundedCell (juce::int64 stored) noexcept { return StageLayout::boundedCell (stored); }

    /** The named areas of "GROUPS_OF_POSITIONS": name → ordered cells. No placement rule
        reads them; they are kept with the stage. */
    StageLayout::Areas areas;

    bool activity = true;
    bool followPresence = false;
    juce::String hoverText;
    OrchestraWindowInstrument* hoveredTile = nullptr;

private:
    std::vector<GridBox> cells; // column by column: index x * rows + y
    float cellEdge = 0.0f;
};
