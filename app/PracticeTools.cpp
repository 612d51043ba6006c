/*
 * Keeps the stored practice settings, the playback engine, the loop trainer and the spotlight in
 * step. The setters change the settings, pass the new value on and then save; opening a piece
 * passes the values on again, because beats and seat are kept per piece. A trainer's run begins in
 * playStarted and advances in tick, and the speeds it asks for go out through setSpeedKnob, which
 * may be left empty.
 */
#include "app/PracticeTools.h"

#include "audio/InstrumentMapper.h"
#include "audio/Spotlight.h"
#include "localisation/Captions.h"
#include "transport/BarNavigator.h"

PracticeTools::PracticeTools (PlaybackEngine& e) : engine (e), settings (PracticeSettings::load())
{
    trainer.setSettings (settings.trainers);
    applySpotlightDepth();
    applyCountIn();
}

PracticeTools::~PracticeTools()
{
    trainer.end();
}

void PracticeTools::pieceOpened (const PieceId& openedPiece)
{
    // Ended before the piece changes, so that a run never carries over into the next one.
    trainer.end();
    piece = openedPiece;
    applyCountIn();
    applySeat();
    // The catalogue exists by now, and the bar map is the piece's.
    applySpotlightDepth();
    std::vector<juce::int64> starts;
    for (const auto& bar : BarNavigator::getInstance()->getBars())
        starts.push_back (bar.start);
    engine.setBarStarts (std::move (starts));
}

void PracticeTools::applySpotlightDepth()
{
    // The constructor may call this before the catalogue exists. Nothing is created for it then;
    // pieceOpened applies the depth again.
    if (auto* catalogue = InstrumentMapper::getInstanceWithoutCreating())
        catalogue->getSpotlight().setDepthDecibels (settings.spotlightDb);
}

void PracticeTools::applyCountIn()
{
    // Off is passed on as 0 beats. The piece's own number stays in the settings and comes back
    // with the switch.
    engine.setCountInBeats (settings.countInOn ? settings.beatsFor (piece) : 0);
}

void PracticeTools::applySeat()
{
    engine.setSeatPlacement (isSeatOn());
}

void PracticeTools::toggleSeat()
{
    if (piece.isEmpty())
        return;
    settings.setSeat (piece, ! settings.seatFor (piece));
    applySeat();
    save();
}

void PracticeTools::save()
{
    if (! settings.save())
        juce::Logger::writeToLog ("Quintara: the practice settings could not be written to "
                                  + PracticeSettings::file().getFullPathName());
}

void PracticeTools::toggleCountIn()
{
    settings.countInOn = ! settings.countInOn;
    applyCountIn();
    save();
}

void PracticeTools::setBeats (int beats)
{
    if (piece.isEmpty())
        return;
    settings.setBeats (piece, beats);
    applyCountIn();
    save();
}

void PracticeTools::setTrainerSettings (const LoopTrainer::Settings& trainers)
{
    // The trainer judges the settings first: when it returns false, neither the kept copy nor the
    // file changes.
    if (! trainer.setSettings (trainers))
        return;
    settings.trainers = trainers;
    save();
}

void PracticeTools::setSpotlightDb (float decibels)
{
    settings.spotlightDb = juce::jlimit (PracticeSettings::minSpotlightDb, PracticeSettings::maxSpotlightDb, decibels);
    applySpotlightDepth();
    save();
}

void PracticeTools::playStarted (bool loopOn)
{
    trainer.end();
    // The baseline for tick, which reports only what the engine counts beyond it: 7 here and 9
    // later means two passes.
    passesSeen = engine.getLoopPassesCompleted();
    ticksOutside = 0;
    if (! loopOn || ! trainer.isActive())
        return;
    auto* catalogue = InstrumentMapper::getInstanceWithoutCreating();
    // With the fade off or no catalogue, begin gets a null node.
    auto* node = catalogue != nullptr && trainer.getSettings().fadeOn ? LoopTrainer::findNode (*catalogue, trainer.getSettings().fadeNode)
                                                                      : nullptr;
    if (const auto speed = trainer.begin (node); speed && setSpeedKnob)
        setSpeedKnob (LoopTrainer::toKnobPercent (*speed));
}

void PracticeTools::tick (bool playing, bool inLoop)
{
    if (! trainer.isRunning())
        return;
    // A stop, a pause, the loop switched off or left ends the run: the faded part comes
    // back.
    ticksOutside = inLoop ? 0 : ticksOutside + 1;
    // The limit is 4, so the fourth tick in a row outside the loop ends the run; a single tick
    // inside it sets the count back to 0.
    if (! playing || ticksOutside >= ticksOutsideBeforeEnd)
    {
        trainer.end();
        return;
    }
    const int passes = engine.getLoopPassesCompleted();
    // More than one pass can complete between two ticks. Each is reported separately, so the
    // trainer misses no step and the knob ends on the last speed returned.
    for (; passesSeen < passes; ++passesSeen)
        if (const auto speed = trainer.passCompleted(); speed && setSpeedKnob)
            setSpeedKnob (LoopTrainer::toKnobPercent (*speed));
}

juce::String PracticeTools::statusText() const
{
    if (const int beat = engine.getCountInBeatHeard(); beat > 0)
        return getCaption ("STRIP_COUNT_IN").replace ("%s", juce::String (beat) + " / " + juce::String (engine.getCountInBeatsRunning()));
    if (! trainer.isRunning())
        return {};
    auto text = getCaption ("STRIP_PASS").replace ("%s", juce::String (trainer.getPass()));
    if (const auto speed = trainer.getSpeedPercent())
        text << juce::String::fromUTF8 (" \xc2\xb7 ") << *speed << " %";
    return text;
}
