/*
 * Keeps track of which tiles cover which stage cells and converts cell areas to pixels. Tiles are
 * entered and removed by area, clipped to the grid; forgetting a tile searches the whole grid
 * instead and also drops the shared hover state.
 */
#include "views/StageGrid.h"

#include <algorithm>

StageGrid::StageGrid()
{
    cells.reserve ((size_t) (columns * rows));
    // Column by column, the order getCell relies on: cell (2, 3) sits at 2 * 15 + 3 = 33.
    for (int x = 0; x < columns; ++x)
        for (int y = 0; y < rows; ++y)
            cells.push_back ({ x, y, {} });
}

StageGrid::GridBox* StageGrid::getCell (int x, int y) noexcept
{
    if (x < 0 || y < 0 || x >= columns || y >= rows)
        return nullptr;
    return &cells[(size_t) (x * rows + y)];
}

const StageGrid::GridBox* StageGrid::getCell (int x, int y) const noexcept
{
    return const_cast<StageGrid*> (this)->getCell (x, y);
}

void StageGrid::enter (OrchestraWindowInstrument& tile, juce::Rectangle<int> area)
{
    // Clipping keeps getCell from returning null: an area at x = -1, three wide, enters columns 0
    // and 1 only.
    for (int x = std::max (area.getX(), 0); x < std::min (area.getRight(), columns); ++x)
        for (int y = std::max (area.getY(), 0); y < std::min (area.getBottom(), rows); ++y)
        {
            auto& list = getCell (x, y)->occupants;
            if (std::find (list.begin(), list.end(), &tile) == list.end())
                list.push_back (&tile);
        }
}

void StageGrid::leave (OrchestraWindowInstrument& tile, juce::Rectangle<int> area)
{
    for (int x = std::max (area.getX(), 0); x < std::min (area.getRight(), columns); ++x)
        for (int y = std::max (area.getY(), 0); y < std::min (area.getBottom(), rows); ++y)
        {
            auto& list = getCell (x, y)->occupants;
            list.erase (std::remove (list.begin(), list.end(), &tile), list.end());
        }
}

void StageGrid::forget (OrchestraWindowInstrument& tile)
{
    for (auto& cell : cells)
        cell.occupants.erase (std::remove (cell.occupants.begin(), cell.occupants.end(), &tile), cell.occupants.end());

    // The hover pointer is not owning, so it must not outlive the tile.
    if (hoveredTile == &tile)
    {
        hoveredTile = nullptr;
        hoverText.clear();
    }
}

juce::Rectangle<int> StageGrid::pixelBounds (juce::Rectangle<int> area) const noexcept
{
    // Position and size are truncated separately, so neighbours may leave a gap: with an edge of
    // 40.5, cell 1 spans 40 to 80 and cell 2 starts at 81.
    const auto scaled = [this] (int cellsCount) { return (int) ((float) cellsCount * cellEdge); };
    return { scaled (area.getX()), scaled (area.getY()), scaled (area.getWidth()), scaled (area.getHeight()) };
}
