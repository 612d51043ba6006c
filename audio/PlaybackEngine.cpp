/*
 * Plays a folder of instrument recordings as one mix, with seeks, a loop, a count-in and a change
 * of speed. Calls such as play or requestSeek post commands to a FIFO; the rendering thread
 * applies them at the start of a block and carries them out through a fade out, silence and a fade
 * in. renderDeviceBlock pulls player blocks from renderPiece through the stretcher and adds the
 * count-in's clicks behind it, while renderBlock gives the bare mix. deviceLock guards the
 * stretcher and buffers against prepare, and lock guards the track list and bar starts; rendering
 * tries them without waiting. Nothing sounds before prepare has run.
 */
#include "audio/PlaybackEngine.h"

#include "audio/AudioFileCheck.h"
#include "audio/PieceSampleRate.h"
#include "audio/InstrumentMapper.h"
#include "core/FolderListing.h"

#include <algorithm>
#include <cmath>

namespace
{
// A value that is not finite, negative or above maxVolumeMult is replaced by 1 rather than moved
// to the nearest bound: -0.5 gives 1, not 0, so a damaged setting leaves the piece audible at its
// normal volume.
float saneVolumeMult (float value)
{
    return std::isfinite (value) && value >= 0.0f && value <= PlaybackEngine::maxVolumeMult ? value : 1.0f;
}
} // namespace

// The wildcard loses its asterisks and is split at the semicolons, so "*.wav;*.ogg" would become
// the suffixes ".wav" and ".ogg". loadFolder lists through here both when it loads and when it
// only adds up sizes, so both count the same files.
juce::Array<juce::File> PlaybackEngine::audioFiles (const juce::File& audioFolder)
{
    FolderListing::Options options;
    options.folders = false;
    options.suffixes = juce::StringArray::fromTokens (juce::String (audioFileWildcard).removeCharacters ("*"), ";", "");
    return FolderListing::files (audioFolder, options);
}

PlaybackEngine::PlaybackEngine()
{
    // Started with the engine, so that it is there for whichever tracks prepare or loadFolder hand
    // it to later.
    readAheadThread.startThread (juce::Thread::Priority::high);
}

PlaybackEngine::~PlaybackEngine()
{
    // The tracks' read-ahead buffers are clients of the thread: they go first.
    deleteTracks();
    // Waits up to two seconds for the thread to finish by itself; JUCE stops it by force after
    // that.
    readAheadThread.stopThread (2000);
}

//==============================================================================
void PlaybackEngine::prepare (int newBlockSize, double newSampleRate)
{
    newBlockSize = juce::jmax (1, newBlockSize);
    // The buffers hold at least minMaxBlockSize samples, so a device may ask for more than it
    // announced; requests larger than this are cut into pieces by renderBlock and
    // renderDeviceBlock.
    const int newMaxBlock = juce::jmax (newBlockSize, minMaxBlockSize);

    // Device lock first, then the track lock, the order in which a device block takes them. While
    // the device lock is held here, renderDeviceBlock gives silence instead of waiting.
    const juce::SpinLock::ScopedLockType deviceScope (deviceLock);
    const juce::ScopedLock trackScope (lock);

    blockSize.store (newBlockSize);
    maxBlockSize.store (newMaxBlock);
    sampleRate.store (newSampleRate);
    // Allocated here so that rendering does not have to; renderPiece gives silence for a block
    // that would not fit.
    accumulators.setSize (2, newMaxBlock, false, true, false);
    scratch.setSize (2, newMaxBlock, false, true, false);

    stretcher = std::make_unique<TempoStretcher> (newSampleRate, newBlockSize, newMaxBlock);
    countIn.prepare (newSampleRate);
    countInStarting = false;
    // Clicks and the music's start are placed in device frames, which count from 0 again after
    // each prepare.
    deviceFrames = 0;
    deviceFramesOut.store (0);
    // Milliseconds to samples: a ramp of 2 ms at 48000 Hz is 96 samples. At least 1, because
    // renderPiece divides by this length.
    rampLength = juce::jmax (1, (int) std::lround (countInRampMs / 1000.0 * newSampleRate));
    seatGlideSamples = juce::jmax (1, (int) std::lround (seatGlideMs / 1000.0 * newSampleRate));
    // A ramp already done: the music is not ramped until the release of a count-in sets this to 0.
    rampDone = rampLength;
    // The speed survives a new device.
    stretcher->setTempoPercent (tempoPercent);
    // The speed alone does not tell whether stretching was asked for, since a tempo command
    // changes tempoPercent without requesting it. The flag does, and without it the new stretcher
    // is told to pass the audio through.
    if (! stretchRequested)
        stretcher->requestStretching (0);
    playerBlocks.store (0);

    // Tracks already loaded follow the new rate and block size; a null thread means they read
    // without read-ahead.
    for (auto& track : tracks)
        track->prepare (newSampleRate, newBlockSize, newMaxBlock, readAhead ? &readAheadThread : nullptr);

    // Set last: until the first prepare is through, both ways of rendering give silence.
    prepared.store (true);
}

void PlaybackEngine::release()
{
    // Waits for a device block in progress. Tracks, buffers and speed stay as they are, and the
    // next prepare makes the engine sound again.
    const juce::SpinLock::ScopedLockType deviceScope (deviceLock);
    prepared.store (false);
}

//==============================================================================
void PlaybackEngine::post (const Command& command)
{
    // One command fits in the first part of the FIFO's free space, so the second needs no look.
    // When the FIFO is full the size is 0 and the command is dropped. The slot becomes readable
    // when scope ends, after the copy; the FIFO allows one writing thread at a time.
    const auto scope = commandFifo.write (1);
    if (scope.blockSize1 > 0)
        commandSlots[(size_t) scope.startIndex1] = command;
}

void PlaybackEngine::applyCommands()
{
    const auto scope = commandFifo.read (commandFifo.getNumReady());
    for (int i = 0; i < scope.blockSize1; ++i)
        apply (commandSlots[(size_t) (scope.startIndex1 + i)]);
    // When the waiting commands wrap round the end of the slots, the newer ones are in this second
    // part, so it must come after the first to keep the order of posting.
    for (int i = 0; i < scope.blockSize2; ++i)
        apply (commandSlots[(size_t) (scope.startIndex2 + i)]);
}

// Replaces whatever action was under way. Nothing moves yet: renderPiece fades out over its next
// block, seeks while it is silent and fades in again. Clearing seekLanded marks the seek as still
// due, and a caller that needs no seek, such as play, sets it back afterwards.
void PlaybackEngine::startFade (Action newAction, juce::int64 position, bool restart)
{
    action = newAction;
    pendingSeek = position;
    pendingRestart = restart;
    seekLanded = false;
    loopJump = false;
    // A fade that follows a play's before its music started leaves that start unplaced.
    musicStartPending = false;
    fadeState.store ((int) FadeState::fadingOut);
}

// Leaves the engine paused and idle without touching the tracks. They stood still while counting
// in, so the next play starts from the same place.
void PlaybackEngine::abandonCountIn()
{
    countIn.cancel();
    countInStarting = false;
    countInRelease = false;
    countInBeatHeard.store (0);
    action = Action::none;
    paused.store (true);
    fadeState.store ((int) FadeState::idle);
}

// With bars at 0, 100 and 220, position 100 gives 220 - 100 = 120, and position 500, in the last
// bar, gives 120 as well. A result of 0 means that no count-in is possible. The caller holds lock,
// because setBarStarts swaps the list under it.
juce::int64 PlaybackEngine::barLengthAt (juce::int64 position) const noexcept
{
    // Before the first bar there is no bar to follow; the last bar, which runs on to the
    // end of the file, is taken as long as the one before it.
    if (barStarts.size() < 2 || position < barStarts.front())
        return 0;
    // The first start after the position, so that a position exactly on a bar line gets the bar
    // that begins there. It cannot be the first entry, because positions before that have returned
    // above; next - 1 is therefore valid.
    auto next = std::upper_bound (barStarts.begin(), barStarts.end(), position);
    if (next == barStarts.end())
        --next;
    // Two equal starts at the end of the list give 0, and with it no count-in.
    return juce::jmax ((juce::int64) 0, *next - *(next - 1));
}

// Ends the silence of a play or a seek, by a count-in when one is wanted and possible and
// otherwise by fading in. Clicks are placed in device frames, so a block that did not come through
// renderChain (chained) gets none. The caller holds lock, as tracks and bars are read.
void PlaybackEngine::startPlayingOrCountIn (bool countInWanted)
{
    const int beats = countInBeats.load();
    if (countInWanted && beats > 0 && chained && ! tracks.empty())
    {
        // Worked out at the recording's own speed; scheduleClicks divides by the tempo factor when
        // it places the clicks.
        countInBeatFramesAtTempo1 = CountIn::beatFrames (barLengthAt (tracks[(size_t) refIndex]->getPosition()), beats,
                                                         pieceSampleRate.load(), sampleRate.load(), 1.0);
        if (countInBeatFramesAtTempo1 > 0.0)
        {
            countInBeatsNow = beats;
            countInBeatsRunning.store (beats);
            // Tells the stretcher loop that called renderPiece to place the clicks as soon as it
            // returns, before the block goes into the stretcher.
            countInStarting = true;
            fadeState.store ((int) FadeState::countingIn);
            return;
        }
    }
    fadeState.store ((int) FadeState::fadingIn);
}

// Runs on the rendering thread. A count-in starts with paused cleared, so finding it set during
// one means that unload or loadFolder paused the engine from outside.
void PlaybackEngine::apply (const Command& command)
{
    // A count-in of a piece that was unloaded or replaced (paused meanwhile) is over.
    if (fadeState.load() == (int) FadeState::countingIn && paused.load())
        abandonCountIn();

    if (fadeState.load() == (int) FadeState::countingIn)
    {
        // A pause or a stop while counting in stays where the music would have started; a
        // seek plays from its target without counting; a play changes nothing.
        if (command.type == Command::pause || command.type == Command::stop)
        {
            abandonCountIn();
            return;
        }
        if (command.type == Command::play)
            return;
        if (command.type == Command::seek || command.type == Command::step)
        {
            countIn.cancel();
            countInStarting = false;
            countInBeatHeard.store (0);
            // Idle from here on, so the test below takes the seek or step even when it was sent
            // without force.
            fadeState.store ((int) FadeState::idle);
        }
    }

    // A pause, seek or stop that arrives during a fade is dropped rather than kept for later,
    // unless it is a pause or seek with force. A play is taken in any state but a count-in.
    const bool idle = fadeState.load() == (int) FadeState::idle;
    switch (command.type)
    {
        case Command::play:
            // The loop is armed by play; starting outside it goes to its start first,
            // which is decided under the lock, where the tracks can be read.
            rangeActive.store (loopEnabled.load());
            // Back to -1 until the new start is placed, so that the frame of an earlier play is
            // not taken for this one.
            musicStartFrame.store (-1);
            musicStartPending = false;
            startFade (Action::play, 0, true);
            // A play normally moves nothing, so its seek counts as done; renderPiece makes it due
            // again when playback stands outside the loop.
            seekLanded = true;
            jumpCheckPending = idle;
            break;
        case Command::pause:
            // A pause during a fade counts only while winding (command.force).
            if (idle || command.force)
                startFade (Action::pause, 0, false);
            break;
        case Command::seek:
            if (idle || command.force)
                startFade (Action::seek, command.position, command.restart);
            break;
        // Taken when idle or while another seek is under way, so quick steps in a row lead to the
        // last target. During a play, pause or stop it is dropped.
        case Command::step:
            if (idle)
            {
                startFade (Action::seek, command.position, command.restart);
            }
            else if (action == Action::seek)
            {
                const auto state = (FadeState) fadeState.load();
                if (state == FadeState::fadingIn)
                {
                    // The old target is already sounding again, so it has to be faded out once
                    // more before the tracks move.
                    startFade (Action::seek, command.position, command.restart);
                }
                else
                {
                    // Still fading out, or silent: the tracks go to the new target (again,
                    // when they were already there) and the silence starts over.
                    pendingSeek = command.position;
                    pendingRestart = command.restart;
                    seekLanded = false;
                    // The step's target is not the loop's start: it plays without counting.
                    loopJump = false;
                    // The new target gets the full silence for its read-ahead. During a fade-out
                    // the countdown needs no change, as renderPiece sets it when the fade ends.
                    if (state == FadeState::silent)
                        countdown = seekSilentBlocks;
                }
            }
            break;
        case Command::stop:
            if (idle)
                startFade (Action::stopAtStart, 0, false);
            break;
        case Command::tempo:
            // Kept even without a stretcher, so that prepare can give the speed to the one it
            // creates.
            tempoPercent = command.percent;
            if (stretcher != nullptr)
                stretcher->setTempoPercent (command.percent);
            break;
        case Command::stretch:
            tempoPercent = command.percent;
            // A speed within the pass-through limit counts as a request to stop stretching, the
            // same test MixRenderer makes for the length of a pass.
            stretchRequested = std::abs (command.percent) > TempoStretcher::passThroughLimitPercent;
            if (stretcher != nullptr)
                stretcher->requestStretching (command.percent);
            break;
        case Command::suspendLoop:
            // The loop stays enabled, and rearmAndEnforceRange arms it again once playback is idle
            // inside the range and the loop is not held.
            rangeActive.store (false);
            break;
    }
}

//==============================================================================
bool PlaybackEngine::loopCoversPosition() const
{
    if (tracks.empty())
        return false;
    const auto& reference = *tracks[(size_t) refIndex];
    const auto length = (double) reference.getLength();
    const auto position = reference.getPosition();
    // The bounds are shares of the reference track's length, and both ends belong to the range:
    // with a length of 1000 and bounds of 0.25 and 0.5, positions 250 to 500 are inside.
    return (juce::int64) (loopLower.load() * length) <= position && position <= (juce::int64) (loopUpper.load() * length);
}

// Called by renderPiece with lock held and at least one track loaded, before the block is mixed,
// so a jump back starts fading out in the same block.
void PlaybackEngine::rearmAndEnforceRange()
{
    const bool enabled = loopEnabled.load();
    const bool idle = fadeState.load() == (int) FadeState::idle;
    const bool inside = loopCoversPosition();

    // Re-armed only once playback has settled inside the range: while a seek is on its
    // way the position still shows where playback was.
    if (inside && idle && ! loopHeld.load())
        rangeActive.store (enabled);

    if (rangeActive.load() && enabled && ! inside && idle)
    {
        const auto& reference = *tracks[(size_t) refIndex];
        const auto length = (double) reference.getLength();
        // Past the loop's end by playing there, a pass is complete; not when a seek landed
        // beyond it, nor when the range moved.
        const auto position = reference.getPosition();
        const auto end = (juce::int64) (loopUpper.load() * length);
        const double ratio = sampleRate.load() > 0.0 ? pieceSampleRate.load() / sampleRate.load() : 1.0;
        // The farthest that playing can have moved since the last look, taken as two of the
        // largest blocks in piece samples. With blocks of 8192, a piece at 96000 Hz and a device
        // at 48000 Hz, that is 2 * 8192 * 2 + 1 = 32769; a greater distance was a jump.
        const auto step = (juce::int64) (2.0 * maxBlockSize.load() * juce::jmax (1.0, ratio)) + 1;
        const bool wentRound = position > end && lastPosition >= 0 && lastPosition <= end && position - lastPosition <= step;
        startFade (Action::seek, (juce::int64) (loopLower.load() * length), true);
        if (wentRound)
        {
            // Set after startFade, which clears it. It lets the next pass begin with a count-in,
            // which an ordinary seek does not get.
            loopJump = true;
            loopPasses.fetch_add (1);
        }
    }
}

// Moves all tracks to one position. Position 0 without restart is how a stop leaves the piece: the
// tracks are marked as ended, go to the start and are not resumed. With restart they play from 0.
// The caller holds lock.
void PlaybackEngine::seekAll (juce::int64 position, bool restart)
{
    if (position <= 0 && ! restart)
    {
        for (auto& track : tracks)
            track->markEnded();
        position = 0;
    }
    position = juce::jmax ((juce::int64) 0, position);

    // A track is resumed where its seek succeeded and the engine is not paused; stopping therefore
    // sets paused before it calls this.
    for (auto& track : tracks)
        if (track->seekTo (position) && ! paused.load() && (position > 0 || restart))
            track->resume();
}

// 1.7 becomes 1 and NaN becomes 0; the test for finite values comes first because clamping does
// not remove a NaN. It runs on the mix before the stretcher and again on the device block, where
// clicks may have been added to the music.
void PlaybackEngine::limitOutput (const juce::AudioSourceChannelInfo& info) noexcept
{
    auto& buffer = *info.buffer;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel, info.startSample);
        for (int i = 0; i < info.numSamples; ++i)
        {
            const float s = samples[i];
            samples[i] = std::isfinite (s) ? juce::jlimit (-1.0f, 1.0f, s) : 0.0f;
        }
    }
}

// The mix without stretcher or count-in. With a largest block of 4096, a request for 10000 samples
// is rendered as 4096, 4096 and 1808, and commands and fades move on with each piece. The lower
// bound of 1 keeps the loop advancing.
void PlaybackEngine::renderBlock (const juce::AudioSourceChannelInfo& info)
{
    const int limit = juce::jmax (1, maxBlockSize.load());
    for (int done = 0; done < info.numSamples; done += limit)
        renderPiece (juce::AudioSourceChannelInfo (info.buffer, info.startSample + done, juce::jmin (limit, info.numSamples - done)));
}

// Renders one player block: commands, loop range, tracks, then the fade. The caller's buffer first
// serves as working space, since each track renders into it and mixTrack adds it to the
// accumulators; the sum is copied back over it at the end.
void PlaybackEngine::renderPiece (const juce::AudioSourceChannelInfo& info)
{
    const int n = info.numSamples;
    applyCommands();

    if (! prepared.load() || accumulators.getNumSamples() < n)
    {
        info.clearActiveBufferRegion();
        return;
    }

    // The count-in is over: the music starts with this block's first sample.
    if (countInRelease)
    {
        countInRelease = false;
        if (fadeState.load() == (int) FadeState::countingIn)
        {
            // Straight to idle instead of fading in, so the first beat after the count-in keeps
            // its attack; the short ramp alone softens the start.
            fadeState.store ((int) FadeState::idle);
            rampDone = 0;
        }
    }

    accumulators.clear (0, n);

    // Rendering does not wait for a thread that is swapping the tracks. Without the lock this
    // block mixes no track, and the seeks and the countdown of the silence are left for a later
    // block.
    const juce::ScopedTryLock sl (lock);
    const bool locked = sl.isLocked();
    const bool haveTracks = locked && ! tracks.empty();

    if (locked && jumpCheckPending)
    {
        // Cleared only once the lock was had, so the check is put off rather than lost. The seek
        // set here is made at the end of the fade-out that play has started.
        jumpCheckPending = false;
        if (haveTracks && rangeActive.load() && loopEnabled.load() && ! loopCoversPosition())
        {
            pendingSeek = (juce::int64) (loopLower.load() * (double) tracks[(size_t) refIndex]->getLength());
            seekLanded = false;
        }
    }

    if (haveTracks)
    {
        rearmAndEnforceRange();
        // Taken after the range check, which compares the position now with the one from the block
        // before.
        lastPosition = tracks[(size_t) refIndex]->getPosition();
    }

    // Once a seek has landed the tracks wait at their new place through the silent blocks.
    const bool waiting = (fadeState.load() == (int) FadeState::silent && seekLanded && action != Action::play)
                         || fadeState.load() == (int) FadeState::countingIn;

    if (! haveTracks || paused.load() || waiting)
    {
        if (locked)
            for (auto& track : tracks)
            {
                // No track renders in this block, so the meters would otherwise stay at their last
                // level.
                track->levelLeft.store (0.0f);
                track->levelRight.store (0.0f);
            }
    }
    else
    {
        const float target = targetDb.load();
        // Each block covers the share volumeSmoothing of what is left: with a share of 0.5, a
        // change from -20 to 0 dB would go through -10, -5 and -2.5.
        currentDb += (target - currentDb) * volumeSmoothing;
        const float master = currentDb < silenceBelowDb ? 0.0f : std::pow (10.0f, currentDb / masterGainDivisor);
        const float g = master * volumeMult.load();
        const bool wait = offline.load();
        const bool seated = seatPlacement.load (std::memory_order_relaxed);

        if (musicStartPending)
        {
            // The first block after a play in which the tracks really render. The frame is worked
            // out by placeMusicStart when this method returns, which is possible only for device
            // output.
            musicStartPending = false;
            musicStartsInBlock = chained;
        }

        // Read once before the loop, because the reference track moves on when its turn comes;
        // this way all tracks are compared with the same position.
        const auto referencePosition = tracks[(size_t) refIndex]->getPosition();
        for (size_t i = 0; i < tracks.size(); ++i)
        {
            auto& track = *tracks[i];
            if (track.getLength() < referencePosition)
                track.markEnded();

            // Asked before the track renders, as rendering moves the position and may carry it out
            // of the range.
            const bool covered = (int) i == refIndex && rangeActive.load() && loopEnabled.load() && loopCoversPosition();
            // render comes first in the condition so that it runs for all tracks. Its false result
            // matters for the reference track alone: shorter tracks may end earlier without
            // stopping the piece. While a fade is under way, that fade decides what follows.
            if (! track.render (info, wait) && (int) i == refIndex && fadeState.load() == (int) FadeState::idle)
            {
                // The piece has ended; a loop that reaches the end goes round instead.
                if (covered)
                {
                    startFade (Action::seek, (juce::int64) (loopLower.load() * (double) track.getLength()), true);
                    loopJump = true;
                    loopPasses.fetch_add (1);
                }
                else
                    startFade (Action::stopAtStart, 0, false);
            }

            mixTrack (track, info, g, seated);
        }
    }

    auto& out = *info.buffer;
    // The copy replaces what the last track left in the output buffer; the ramp then runs over the
    // whole block.
    auto write = [&] (float startGain, float endGain) {
        for (int channel = 0; channel < juce::jmin (2, out.getNumChannels()); ++channel)
        {
            out.copyFrom (channel, info.startSample, accumulators, channel, 0, n);
            if (startGain != 1.0f || endGain != 1.0f)
                out.applyGainRamp (channel, info.startSample, n, startGain, endGain);
        }
    };

    // A fade-out takes one block, the silence lasts until its action is done, and the fade-in
    // rises over several blocks. A state stored here takes effect with the next block.
    switch ((FadeState) fadeState.load())
    {
        case FadeState::idle:
            write (1.0f, 1.0f);
            // The music after a count-in rises over a couple of milliseconds.
            if (rampDone < rampLength)
            {
                // The ramp may span blocks: with a length of 96 and blocks of 64, the first block
                // takes gains 1/96 to 64/96 and the next one 65/96 to 96/96.
                const int m = juce::jmin (n, rampLength - rampDone);
                for (int channel = 0; channel < juce::jmin (2, out.getNumChannels()); ++channel)
                {
                    auto* samples = out.getWritePointer (channel, info.startSample);
                    for (int i = 0; i < m; ++i)
                        samples[i] *= (float) (rampDone + i + 1) / (float) rampLength;
                }
                rampDone += m;
            }
            break;

        case FadeState::countingIn:
            // Silence keeps the stretcher fed while counting in; renderChain adds the clicks
            // behind it.
            info.clearActiveBufferRegion();
            break;

        case FadeState::fadingOut:
            write (1.0f, 0.0f);
            fadeGain = 0.0f;
            fadeState.store ((int) FadeState::silent);
            countdown = seekSilentBlocks;

            // The tracks move now, so that the read-ahead has the silent blocks to fill.
            if (locked && ! seekLanded && (action == Action::seek || action == Action::stopAtStart || action == Action::play))
            {
                // Before seekAll, which would otherwise resume the tracks.
                if (action == Action::stopAtStart)
                    paused.store (true);
                seekAll (pendingSeek, pendingRestart);
                seekLanded = true;
            }
            break;

        case FadeState::silent:
            info.clearActiveBufferRegion();
            switch (action)
            {
                case Action::pause:
                    paused.store (true);
                    // The fade-in runs although nothing sounds: it brings the state back to idle,
                    // where the next command is accepted.
                    fadeState.store ((int) FadeState::fadingIn);
                    break;

                case Action::stopAtStart:
                case Action::seek:
                    if (action == Action::stopAtStart)
                        paused.store (true);
                    // A step moved the target while silent: the tracks go there now, so
                    // that the read-ahead has the rest of the silence to fill.
                    if (locked && ! seekLanded && countdown > 1)
                    {
                        seekAll (pendingSeek, pendingRestart);
                        seekLanded = true;
                    }
                    // The countdown moves only while the lock is held, so the silence cannot end
                    // before the tracks could be moved. From 3 it goes to 2, 1 and 0, and the
                    // third silent block is the last.
                    if (locked && --countdown < 1)
                    {
                        // The seek is made up for here when the countdown started at 1 and the
                        // step above was skipped.
                        if (! seekLanded)
                            seekAll (pendingSeek, pendingRestart);
                        seekLanded = true;
                        startPlayingOrCountIn (action == Action::seek && loopJump && ! paused.load());
                    }
                    break;

                case Action::play:
                    if (locked && ! seekLanded)
                        seekAll (pendingSeek, pendingRestart);
                    seekLanded = true;
                    // Cleared in the silence, so the tracks begin to sound with the fade-in or
                    // after the count-in.
                    paused.store (false);
                    if (locked)
                        startPlayingOrCountIn (true);
                    else
                        fadeState.store ((int) FadeState::fadingIn);
                    // A count-in places the music's start with its clicks.
                    musicStartPending = fadeState.load() == (int) FadeState::fadingIn;
                    break;

                case Action::none:
                    fadeState.store ((int) FadeState::fadingIn);
                    break;
            }
            break;

        case FadeState::fadingIn:
        {
            const float g0 = fadeGain;
            fadeGain += fadeInStepPerBlock;
            if (fadeGain >= 1.0f)
                fadeState.store ((int) FadeState::idle);
            // The last step may overshoot, so the gain is capped: with steps of 0.3 the blocks end
            // at 0.3, 0.6, 0.9 and then 1 instead of 1.2.
            write (g0, juce::jmin (fadeGain, 1.0f));
            break;
        }
    }

    // Channels beyond the two the player fills stay silent.
    for (int channel = 2; channel < out.getNumChannels(); ++channel)
        out.clear (channel, info.startSample, n);

    limitOutput (info);
}

void PlaybackEngine::renderDeviceBlock (const juce::AudioSourceChannelInfo& info)
{
    // Fails while prepare or release holds the lock; the device then gets a silent block instead
    // of a wait.
    const juce::SpinLock::ScopedTryLockType deviceScope (deviceLock);
    if (! deviceScope.isLocked() || ! prepared.load())
    {
        info.clearActiveBufferRegion();
        return;
    }

    const int limit = maxBlockSize.load();
    for (int done = 0; done < info.numSamples; done += limit)
        renderChain (juce::AudioSourceChannelInfo (info.buffer, info.startSample + done, juce::jmin (limit, info.numSamples - done)));
}

void PlaybackEngine::renderChain (const juce::AudioSourceChannelInfo& info)
{
    // Applied here as well as in renderPiece, because the count-in is examined before the first
    // player block, and a stretcher with enough audio waiting asks for none.
    applyCommands();
    // Lets renderPiece start count-ins and mark the music's start, which need the device's frame
    // count.
    chained = true;

    auto& buffer = *info.buffer;
    const int n = info.numSamples;
    const auto blockStart = deviceFrames;

    // A count-in whose clicks were lost (a new device) lets the music go at once.
    if (fadeState.load() == (int) FadeState::countingIn && ! countIn.isActive() && ! countInStarting)
        countInRelease = true;

    const auto musicStart = countIn.getMusicStart();
    if (countIn.isActive() && fadeState.load() == (int) FadeState::countingIn && musicStart < blockStart + n)
    {
        // The music starts inside this block: what waits in the stretcher is the count-in's
        // silence, dropped so that the music's first sample comes out on its frame.
        const int k = (int) juce::jlimit ((juce::int64) 0, (juce::int64) n, musicStart - blockStart);
        // For a block of 512 frames from frame 1000 and music due at 1200, k is 200: these frames
        // still come from the count-in's silence and the other 312 from the music. k is 0 when the
        // music is due at the block's first frame or before.
        if (k > 0)
            pullThroughStretcherInBlocks (juce::AudioSourceChannelInfo (info.buffer, info.startSample, k), blockStart);
        stretcher->restartStream();
        // Set before the next pull, whose first renderPiece then leaves the count-in and renders
        // music.
        countInRelease = true;
        if (k < n)
            pullThroughStretcherInBlocks (juce::AudioSourceChannelInfo (info.buffer, info.startSample + k, n - k), blockStart + k);
    }
    else
    {
        pullThroughStretcher (info, blockStart);
    }

    if (countIn.isActive())
    {
        // Added behind the stretcher, so the clicks keep their pitch and length at any speed.
        countIn.addClicks (buffer, info.startSample, n, blockStart);
        const auto lastFrame = blockStart + n - 1;
        // The beat at the block's last frame is shown; 0 once the music has begun.
        countInBeatHeard.store (lastFrame < countIn.getMusicStart() ? countIn.beatAt (lastFrame) : 0);
        // Clicks are numbered from 0, so the last of four is click 3. It may still be sounding
        // when the music starts, hence the separate end.
        const auto clicksEnd = countIn.clickFrame (countIn.getBeats() - 1) + (juce::int64) std::ceil (CountIn::clickSeconds * sampleRate.load());
        // Over once the last click has sounded and the music has started (not merely
        // reached the next block's first frame).
        if (blockStart + n >= clicksEnd && blockStart + n > countIn.getMusicStart())
            countIn.cancel();
    }

    for (int channel = 2; channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, info.startSample, n);
    limitOutput (info);

    deviceFrames += n;
    // A copy for other threads; deviceFrames itself is counted on by the rendering thread.
    deviceFramesOut.store (deviceFrames, std::memory_order_relaxed);
    chained = false;
}

void PlaybackEngine::scheduleClicks (juce::int64 firstFrame)
{
    // The first click sounds when the player block just rendered leaves the stretcher; the
    // beats are as long as the speed makes them.
    countInStarting = false;
    // Must run before the new block is put into the stretcher, as it asks what is waiting ahead of
    // it: with 512 frames waiting and a device block at 10000, the first click falls on 10512.
    const auto first = firstFrame + stretcher->framesBeforeNextInput();
    // At a tempo factor of 0.5, a beat of 24000 frames becomes 48000.
    countIn.start (first, countInBeatFramesAtTempo1 / stretcher->getTempoFactor(), countInBeatsNow);
    lastCountInFrames.store (countIn.getMusicStart() - first);
    musicStartFrame.store (countIn.getMusicStart());
}

void PlaybackEngine::placeMusicStart (juce::int64 firstFrame)
{
    // The block just rendered is the music's first: its first sample leaves the stretcher
    // after what waits in it.
    if (musicStartsInBlock)
    {
        // Used up at once, so later player blocks do not move the start. As with the clicks, this
        // comes before putBlock.
        musicStartsInBlock = false;
        musicStartFrame.store (firstFrame + stretcher->framesBeforeNextInput());
    }
}

void PlaybackEngine::pullThroughStretcher (const juce::AudioSourceChannelInfo& info, juce::int64 firstFrame)
{
    auto& buffer = *info.buffer;
    const int n = info.numSamples;
    int rendered = 0;
    // A fast speed uses up more than one player block per device block, a slow one sometimes none.
    // The cap bounds the work within one device call; getBlock runs with whatever has come in by
    // then. The device's buffer carries the player blocks in and then receives the result.
    while (stretcher->needsInput (n) && rendered < maxPlayerBlocksPerDeviceBlock)
    {
        renderPiece (info);
        if (countInStarting)
            scheduleClicks (firstFrame);
        placeMusicStart (firstFrame);
        stretcher->putBlock (buffer, info.startSample, n);
        playerBlocks.fetch_add (1, std::memory_order_relaxed);
        ++rendered;
    }

    stretcher->getBlock (buffer, info.startSample, n);
    stretcher->applySwitchFade (buffer, info.startSample, n);
}

// Adds one rendered track to the accumulators at the gain g, which already holds the master volume
// and the piece's multiplier; the seat weights come on top.
void PlaybackEngine::mixTrack (InstrumentTrack& track, const juce::AudioSourceChannelInfo& info, float g, bool seated) noexcept
{
    const int n = info.numSamples;
    const auto& buffer = *info.buffer;
    // With a one-channel buffer this is channel 0, which then feeds both sides.
    const int rightChannel = juce::jmin (1, buffer.getNumChannels() - 1);
    auto& seat = track.seatMix;

    if (! seated && ! seat.applied)
    {
        // Without seat placement: the mix as it has always been, not multiplied by 1.
        accumulators.addFrom (0, 0, buffer, 0, info.startSample, n, g);
        accumulators.addFrom (1, 0, buffer, rightChannel, info.startSample, n, g);
        return;
    }

    // A mono track's one channel feeds both sides at their weights; a stereo track keeps
    // its channels, each at its side's weight. Switching on or off, and a move to another
    // seat, glide over seatGlideMs (over the whole block when the block is longer).
    if (! seat.applied)
    {
        for (auto* side : { &seat.left, &seat.right })
        {
            // Placement starts from a weight of 1, the level of the plain mix, so that switching
            // it on glides instead of jumping.
            side->reset (seatGlideSamples);
            side->setCurrentAndTargetValue (1.0f);
        }
    }
    seat.left.setTargetValue (seated ? track.getSeatLeft() : 1.0f);
    seat.right.setTargetValue (seated ? track.getSeatRight() : 1.0f);
    // Read before skip, which moves both weights to their values at the block's end; the gain is a
    // straight ramp between the two.
    const float leftFrom = seat.left.getCurrentValue(), rightFrom = seat.right.getCurrentValue();
    const float leftTo = seat.left.skip (n), rightTo = seat.right.skip (n);
    accumulators.addFromWithRamp (0, 0, buffer.getReadPointer (0, info.startSample), n, g * leftFrom, g * leftTo);
    accumulators.addFromWithRamp (1, 0, buffer.getReadPointer (rightChannel, info.startSample), n, g * rightFrom, g * rightTo);
    // Back at 1 on both sides, the track is mixed as without placement again.
    seat.applied = seated || seat.left.isSmoothing() || seat.right.isSmoothing();
}

// For the parts of a device block on either side of the music's start. These can be shorter than a
// player block, so the player renders into scratch and not into the output, where a full block
// would run past the part: for a part of 200 frames and an announced block of 512, it renders 512.
void PlaybackEngine::pullThroughStretcherInBlocks (const juce::AudioSourceChannelInfo& info, juce::int64 firstFrame)
{
    const int n = info.numSamples;
    // Never more than the announced block when the stretch is shorter: the pass-through
    // ring holds one announced block beyond what it is asked for, and that many more.
    const int m = juce::jmin (scratch.getNumSamples(), juce::jmax (n, blockSize.load()));
    const juce::AudioSourceChannelInfo player (&scratch, 0, m);
    int rendered = 0;
    while (stretcher->needsInput (n) && rendered < maxPlayerBlocksPerDeviceBlock)
    {
        renderPiece (player);
        if (countInStarting)
            scheduleClicks (firstFrame);
        placeMusicStart (firstFrame);
        stretcher->putBlock (scratch, 0, m);
        playerBlocks.fetch_add (1, std::memory_order_relaxed);
        ++rendered;
    }

    stretcher->getBlock (*info.buffer, info.startSample, n);
    stretcher->applySwitchFade (*info.buffer, info.startSample, n);
}

//==============================================================================
std::vector<std::unique_ptr<InstrumentTrack>> PlaybackEngine::takeTracks()
{
    std::vector<std::unique_ptr<InstrumentTrack>> old;
    const juce::ScopedLock sl (lock);
    // Only pointers change hands under the lock, so rendering misses as little as possible.
    // refIndex counts in this list and is reset with it.
    old.swap (tracks);
    refIndex = 0;
    return old;
}

void PlaybackEngine::deleteTracks()
{
    // Deleted outside the lock: the audio thread no longer sees them.
    auto old = takeTracks();
    old.clear();
    AudioController::refreshAnySolo();
}

void PlaybackEngine::unload()
{
    // Set before the tracks go; a count-in still under way is given up when the next command finds
    // this flag.
    paused.store (true);
    folder = juce::File();
    deleteTracks();
    pieceSampleRate.store (0.0);
    // With detached gains the engine leaves the shared rate alone, here and in loadFolder.
    if (! detachedGains)
        PieceSampleRate::set (0);
    listeners.call ([] (Listener& l) { l.engineUnloaded(); });
}

// Takes effect on tracks loaded afterwards, so it belongs before loadFolder. Such tracks play at
// the gain listed for their file name and are not attached to the catalogue. An empty map counts
// too: all tracks are then silent.
void PlaybackEngine::setDetachedGains (std::map<juce::String, float> gainsByFileName)
{
    detachedGains = std::move (gainsByFileName);
}

PlaybackEngine::LoadReport PlaybackEngine::loadFolder (const juce::File& audioFolder, const PieceSettings& settings)
{
    LoadReport report;

    // The folder already open is not read again: its tracks are marked as ended, the given
    // settings are not used and the listeners are not called.
    if (audioFolder == folder && folder != juce::File())
    {
        for (auto& track : tracks)
            track->markEnded();
        report.numTracks = (int) tracks.size();
        // The same files: the same size as when they were loaded.
        for (const auto& file : audioFiles (audioFolder))
            report.totalBytes += file.getSize();
        return report;
    }

    if (folder != juce::File())
    {
        paused.store (true);
        // The old tracks are freed before the new files are opened, so two pieces are not held at
        // once.
        deleteTracks();
    }

    volumeMult.store (saneVolumeMult (settings.volumeMult));
    folder = audioFolder;

    // Collected apart from the live list, so rendering goes on with an empty list while the files
    // are opened.
    std::vector<std::unique_ptr<InstrumentTrack>> loaded;
    auto* catalogue = InstrumentMapper::getInstance();

    for (const auto& file : audioFiles (audioFolder))
    {
        // Counted before the file is examined, so a refused file adds to the bytes but not to the
        // number of tracks.
        report.totalBytes += file.getSize();

        auto track = std::make_unique<InstrumentTrack> (file, settings.storedSampleMode, ! detachedGains.has_value());
        if (track->getRefusal().isNotEmpty())
        {
            const auto line = file.getFileName() + ": " + track->getRefusal();
            report.refusals.add (line);
            juce::Logger::writeToLog ("Quintara: the audio file " + file.getFullPathName() + " " + track->getRefusal()
                                      + "; the piece opens without it.");
            continue;
        }

        track->setPeak (settings.peak);
        if (detachedGains)
        {
            const auto gain = detachedGains->find (file.getFileName());
            // A file the map does not name is silent, and a negative gain is raised to 0.
            track->setFixedGain (gain != detachedGains->end() ? juce::jmax (0.0f, gain->second) : 0.0f);
        }
        else
        {
            // The first three characters of the file name are the instrument's code: "033
            // Harp.wav" gives "033". A track whose code the catalogue lacks is loaded but attached
            // to no instrument.
            const auto code = file.getFileNameWithoutExtension().substring (0, 3);
            if (auto* instrument = catalogue->findInstrument (code))
                instrument->attachTrack (track.get());
        }
        loaded.push_back (std::move (track));
    }

    // The reference is the longest track, and its file's rate is the piece's: every
    // track counts its positions in it, whatever rate the device runs at.
    int reference = 0;
    // Compared in seconds because the files may differ in rate: 960000 samples at 96000 Hz last 10
    // s, fewer samples, 882000 at 44100 Hz, last 20 s. Of equally long tracks the first is taken.
    auto seconds = [] (const InstrumentTrack& track) {
        return track.getFileSampleRate() > 0.0 ? (double) track.getLength() / track.getFileSampleRate() : 0.0;
    };
    for (size_t i = 0; i < loaded.size(); ++i)
        if (seconds (*loaded[i]) > seconds (*loaded[(size_t) reference]))
            reference = (int) i;
    const double rate = loaded.empty() ? 0.0 : loaded[(size_t) reference]->getFileSampleRate();
    for (auto& track : loaded)
        track->setPieceSampleRate (rate);
    pieceSampleRate.store (rate);
    if (! detachedGains)
        PieceSampleRate::set ((int) rate);

    // Prepared outside the lock; a device that was prepared meanwhile is caught below.
    const int preparedBlock = blockSize.load(), preparedMax = maxBlockSize.load();
    const double preparedRate = sampleRate.load();
    for (auto& track : loaded)
        track->prepare (preparedRate, preparedBlock, preparedMax, readAhead ? &readAheadThread : nullptr);

    {
        // prepare stores the rate and block size under this same lock, so they cannot change
        // between the comparison and the swap.
        const juce::ScopedLock sl (lock);
        if (preparedRate != sampleRate.load() || preparedBlock != blockSize.load())
            for (auto& track : loaded)
                track->prepare (sampleRate.load(), blockSize.load(), maxBlockSize.load(), readAhead ? &readAheadThread : nullptr);
        // The list and the index into it change under one lock, so rendering does not use an index
        // that belongs to another list.
        tracks.swap (loaded);
        refIndex = reference;
    }

    report.numTracks = (int) tracks.size();
    if (! detachedGains)
        catalogue->refreshPresence();
    listeners.call ([] (Listener& l) { l.engineFolderLoaded(); });
    return report;
}

//==============================================================================
void PlaybackEngine::play()
{
    // Ends any winding. The paused flag is left alone here: the rendering thread clears it when it
    // reaches the silent part of play's fade.
    wind.store (0);
    for (auto& track : tracks)
        track->resume();
    post ({ Command::play });
}

void PlaybackEngine::pause()
{
    // What stopWinding returns becomes the command's force flag, which lets the pause through
    // during a fade.
    post ({ Command::pause, 0, stopWinding() });
}

void PlaybackEngine::requestSeek (juce::int64 position, bool force, bool restartAtStart)
{
    // Without force the seek is dropped when a fade is under way. restartAtStart decides whether a
    // seek to 0 plays on from there or leaves the tracks ended.
    post ({ Command::seek, position, force, restartAtStart });
}

void PlaybackEngine::requestStep (juce::int64 position, bool restartAtStart)
{
    // force is false because a step does not look at it: it has its own rule for a seek under way.
    post ({ Command::step, position, false, restartAtStart });
}

void PlaybackEngine::stopAtStart()
{
    post ({ Command::stop });
}

void PlaybackEngine::setTargetDb (float decibels) noexcept
{
    // A NaN would get into the smoothed volume and stay there, as each later value is computed
    // from the one before.
    if (std::isfinite (decibels))
        targetDb.store (decibels);
}

void PlaybackEngine::settleVolume (float decibels) noexcept
{
    if (! std::isfinite (decibels))
        return;
    targetDb.store (decibels);
    // Skips the smoothing, so the first block already has the right level. This writes a value
    // that rendering works with, so it belongs between blocks on the rendering thread, as in
    // MixRenderer::render.
    currentDb = decibels;
}

void PlaybackEngine::setCountInBeats (int beats) noexcept
{
    // 0 or less switches the count-in off, while a positive number below minBeats is raised to it.
    // A count-in under way keeps the number it began with.
    countInBeats.store (beats <= 0 ? 0 : juce::jlimit (CountIn::minBeats, CountIn::maxBeats, beats));
}

void PlaybackEngine::setBarStarts (std::vector<juce::int64> starts)
{
    // barLengthAt searches by halves and needs the starts in ascending order.
    std::sort (starts.begin(), starts.end());
    {
        const juce::ScopedLock sl (lock);
        barStarts.swap (starts);
    }
    // The old list goes here, outside the lock.
}

void PlaybackEngine::setTempoPercent (int percent)
{
    // The percent is the difference from the recording's own speed, as LoopTrainer::toKnobPercent
    // gives it: 85 percent of the speed is -15.
    Command command { Command::tempo };
    command.percent = percent;
    post (command);
}

void PlaybackEngine::requestStretching (int percent)
{
    Command command { Command::stretch };
    command.percent = percent;
    post (command);
}

void PlaybackEngine::setLoopRange (double lower, double upper) noexcept
{
    // Bounds that are not finite open the range on their side, 0 below and 1 above; two of them
    // give the whole piece.
    loopLower.store (std::isfinite (lower) ? juce::jlimit (0.0, 1.0, lower) : 0.0);
    loopUpper.store (std::isfinite (upper) ? juce::jlimit (0.0, 1.0, upper) : 1.0);
}

void PlaybackEngine::suspendLoop()
{
    // Posted like the rest, so it keeps its place behind an earlier play, which arms the loop.
    post ({ Command::suspendLoop });
}

bool PlaybackEngine::isInsideRange() const
{
    // Compares the position with the range whether or not the loop is enabled; false without
    // tracks.
    return loopCoversPosition();
}

//==============================================================================
juce::int64 PlaybackEngine::getPosition() const
{
    // The reference track speaks for the piece, and its position counts in samples at the piece's
    // rate, not the device's.
    return tracks.empty() ? 0 : tracks[(size_t) refIndex]->getPosition();
}

juce::int64 PlaybackEngine::getLength() const
{
    return tracks.empty() ? 0 : tracks[(size_t) refIndex]->getLength();
}

double PlaybackEngine::getDurationSeconds() const
{
    if (tracks.empty() || tracks[(size_t) refIndex]->getSampleRate() <= 0)
        return 0.0;
    return (double) getLength() / tracks[(size_t) refIndex]->getSampleRate();
}

int PlaybackEngine::getReferenceState() const
{
    return tracks.empty() ? 0 : (int) tracks[(size_t) refIndex]->getState();
}

InstrumentTrack* PlaybackEngine::getTrack (int index) const
{
    // The engine keeps ownership: the pointer is valid until the tracks are unloaded or another
    // folder is loaded. An index out of range gives null.
    return index >= 0 && index < (int) tracks.size() ? tracks[(size_t) index].get() : nullptr;
}
