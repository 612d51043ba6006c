#pragma once

#include <juce_core/juce_core.h>

#include <optional>

#include "audio/LoopTrainer.h"
#include "bookmarks/Bookmark.h"

class InstrumentMapper;
class PlaybackEngine;

/** The bookmark file format: a "BOOKMARK" root with the piece's attributes, a
    "GLOBAL_STATE" child (POSITION in samples, POSITION_MIN and POSITION_MAX as
    proportions with 20 significant digits, BOOKMARK_DESCRIPTION, RANGE_ENABLED, and SPEED
    when the speed was kept; a "PRACTICE_TRAINERS" child when the loop trainers were kept)
    and an "INSTRUMENTS_STATE" child holding the mix tree, section by section.

    Capturing builds a document from the player's state; applying takes one apart again.
    Bookmark files come from other people's lists: they are read through SafeXml, and a
    document that lacks one of its two children has that part skipped. Message thread, or
    the only thread of a command-line tool.
*/
class BookmarkDocument
{
public:
    /** The player's state outside the mix. */
    struct GlobalState
    {
        juce::int64 position = 0;
        double lower = 0.0, upper = 1.0;
        juce::String description;
        bool rangeEnabled = false;
        /** The speed knob in percent (-33 to 33), kept in GLOBAL_STATE's "SPEED"; none in
            documents written before it was kept, which leave the speed as it is. */
        std::optional<int> speedPercent;
        /** The loop trainers' settings, kept in GLOBAL_STATE's "PRACTICE_TRAINERS" child;
            none in documents without it (or with a value out of bounds), which leave the
            trainers as they are. */
        std::optional<LoopTrainer::Settings> trainers;
    };

    static constexpr int maxSpeedPercent = 33;
    static constexpr const char* trainersTag = "PRACTICE_TRAINERS";

    /** A document of the state, with the piece's attributes when a piece is given. */
    static std::unique_ptr<juce::XmlElement> capture (const PieceId* piece, const GlobalState& state,
                                                      const InstrumentMapper& catalogue);

    /** GLOBAL_STATE's values, with the defaults of the format for what is missing. */
    static GlobalState readGlobalState (const juce::XmlElement& document);

    /** The loop trainers' settings of a document: none when it keeps none, or when any of
        their values is missing, malformed or out of bounds (the rest of the document
        reads as ever). */
    static std::optional<LoopTrainer::Settings> readTrainers (const juce::XmlElement& document);

    /** The bookmark's document: its parsed file when that is a plain file that reads,
        otherwise a copy of its template, otherwise none. */
    static std::unique_ptr<juce::XmlElement> load (const Bookmark& bookmark);

    /** Writes the document as the framework's writer formats it, replacing the file in
        one step. */
    static bool write (const juce::XmlElement& document, const juce::File& file);

    /** The range as the two-thumb slider ends up after lower, upper and lower again are
        set on it (each narrowed to single precision), from a slider whose upper value was
        currentUpper. */
    static std::pair<double, double> resolveRange (double lower, double upper, double currentUpper);

    /** Applies a document to an engine without a player window (quintara-render): the
        loop range and its switch, the speed, a forced seek to POSITION, then the mix. A missing
        GLOBAL_STATE or INSTRUMENTS_STATE leaves that part as it is. The trainers are not
        applied: a caller that runs them reads them with readTrainers. */
    static void applyToEngine (const juce::XmlElement& document, PlaybackEngine& engine, InstrumentMapper& catalogue);

    /** The template resource for the piece's keyboard flags ("MUTE_KEYBOARDS_1", "_2"). */
    static const char* templateResourceName (int muteKeyboards1, int muteKeyboards2);
};
