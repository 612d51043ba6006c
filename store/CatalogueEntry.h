#pragma once

#include "pieces/PieceId.h"

/** One piece the store offers, as its catalogue describes it. texts holds the twelve
    table columns (index 0 is column 1): composer, title, instrumentation, period, year,
    form, size, duration, audio channels, score information, download address, release
    date. */
struct CatalogueEntry
{
    juce::String id;
    PieceId pieceId;
    juce::int64 sizeBytes = 0;
    /** Local midnight of the release date in milliseconds since 1970; 0 without one. */
    juce::int64 releaseTime = 0;
    juce::StringArray texts;

    static constexpr int numColumns = 12;
    static constexpr int statusColumn = 11;
    static constexpr int sizeColumn = 7;

    juce::String columnText (int columnId) const { return texts[columnId - 1]; }
    juce::String downloadAddress() const { return columnText (statusColumn); }
};
