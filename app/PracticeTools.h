#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "audio/LoopTrainer.h"
#include "audio/PlaybackEngine.h"
#include "pieces/PracticeSettings.h"

#include <functional>

/** The player window's practice tools: the count-in's switch and each piece's beats, each
    piece's seat placement, the loop-pass trainers' runs, and the spotlight's depth, with
    their settings kept in
    "practice.xml". The window tells it when a piece opens, when playing starts and on
    every tick of its timer; the tools set the speed through the window's knob.
    Message thread. */
class PracticeTools
{
public:
    explicit PracticeTools (PlaybackEngine& engine);
    ~PracticeTools();

    /** Puts the speed knob (percent, -33 to 33) where a trainer wants it. */
    std::function<void (int knobPercent)> setSpeedKnob;

    void pieceOpened (const PieceId& piece);
    /** Playing starts: with the loop on and a trainer on, a run begins. */
    void playStarted (bool loopOn);
    /** Every tick of the window's timer: passes of the loop, the end of a run. playing is
        the window's own state (its pause button shown); inLoop that the loop is on and
        playback in it. */
    void tick (bool playing, bool inLoop);
    /** Ends a trainer's run now (a bookmark is about to set the mix). */
    void endRun() { trainer.end(); }

    /** Ticks outside the loop before a run ends: the engine takes a block or two to arm
        the loop after play. */
    static constexpr int ticksOutsideBeforeEnd = 4;

    void toggleCountIn();
    bool isCountInOn() const noexcept { return settings.countInOn; }
    int getBeats() const { return settings.beatsFor (piece); }
    void setBeats (int beats);

    /** Seat placement for the open piece (nothing without one): on or off, kept. */
    void toggleSeat();
    bool isSeatOn() const { return ! piece.isEmpty() && settings.seatFor (piece); }
    bool hasPiece() const noexcept { return ! piece.isEmpty(); }

    const LoopTrainer::Settings& getTrainerSettings() const noexcept { return settings.trainers; }
    void setTrainerSettings (const LoopTrainer::Settings& trainers);
    float getSpotlightDb() const noexcept { return settings.spotlightDb; }
    void setSpotlightDb (float decibels);

    /** "Count-in 2 / 4" while counting in, "pass 3 · 85 %" while a trainer runs. */
    juce::String statusText() const;

    const LoopTrainer& getTrainer() const noexcept { return trainer; }

private:
    void applyCountIn();
    void applySeat();
    void applySpotlightDepth();
    void save();

    PlaybackEngine& engine;
    PracticeSettings settings;
    PieceId piece;
    LoopTrainer trainer;
    int passesSeen = 0, ticksOutside = 0;
};
