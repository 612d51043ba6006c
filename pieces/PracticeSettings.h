#pragma once

#include <juce_core/juce_core.h>

#include "audio/LoopTrainer.h"
#include "pieces/PieceId.h"

#include <vector>

/** The practice tools' settings, kept in "practice.xml" of the settings folder: whether
    the count-in is on, the count-in's beats and whether seat placement is on for each
    piece, how far the spotlight lowers the other nodes, and the loop-pass trainers as the
    panel last set them.

    <PRACTICE COUNT_IN="1" SPOTLIGHT_DB="-12" SPEED_ON="0" SPEED_FROM="70" SPEED_TO="100"
              SPEED_STEP="5" FADE_ON="0" FADE_NODE="" FADE_STEP_DB="6">
      <PIECE PIECE_NAME="..." COMPOSER_NAME="..." IS_USER="1" COUNT_IN_BEATS="3" SEAT="1"/>
    </PRACTICE>

    The file is read through SafeXml like every settings file; a value out of its bounds
    or not a plain number keeps its default (SEAT is "1" or nothing), a piece entry is
    kept when it names a piece and holds valid beats or SEAT="1", and at most maxPieces
    pieces are kept. Message thread, or the only thread of a command-line tool.
*/
class PracticeSettings
{
public:
    struct PieceBeats
    {
        PieceId piece;
        int beats = 4;
        /** Seat placement on for the piece (off by default). */
        bool seat = false;
    };

    bool countInOn = false;
    float spotlightDb = -12.0f;
    LoopTrainer::Settings trainers;
    std::vector<PieceBeats> pieces;

    /** The count-in's beats for a piece: its own, or the default. */
    int beatsFor (const PieceId& piece) const;
    void setBeats (const PieceId& piece, int beats);
    /** Whether seat placement is on for a piece: off unless set. */
    bool seatFor (const PieceId& piece) const;
    void setSeat (const PieceId& piece, bool on);

    static PracticeSettings fromXml (const juce::XmlElement& root);
    std::unique_ptr<juce::XmlElement> toXml() const;

    /** The file's settings; the defaults when it is missing, refused or unreadable. */
    static PracticeSettings load();
    /** Replaces the file in one step; false when it could not be written whole. */
    bool save() const;

    static juce::File file();

    static constexpr int maxPieces = 2000;
    static constexpr float minSpotlightDb = -30.0f, maxSpotlightDb = -6.0f, defaultSpotlightDb = -12.0f;

private:
    /** The piece's entry, made (the oldest going when full) when it has none. */
    PieceBeats& entryFor (const PieceId& piece);
};
