#include "audio/PlaybackEngine.h"

#include "audio/AudioFileCheck.h"
#include "audio/PieceSampleRate.h"
#include "audio/InstrumentMapper.h"
#include "core/FolderListing.h"

#include <cmath>

namespace
{
float saneVolumeMult (float value)
{
    return std::isfinite (value) && value >= 0.0f && value <= PlaybackEngine::maxVolumeMult ? value : 1.0f;
}
} // namespace

juce::Array<juce::File> PlaybackEngine::audioFiles (const juce::File& audioFolder)
{
    FolderListing::Options options;
    options.folders = false;
    options.suffixes = juce::StringArray::fromTokens (juce::String (audioFileWildcard).removeCharacters ("*"), ";", "");
    return FolderListing::files (audioFolder, options);
}

PlaybackEngine::PlaybackEngine()
{
    readAheadThread.startThread (juce::Thread::Priority::high);
}

PlaybackEngine::~PlaybackEngine()
{
    // The tracks' read-ahead buffers are clients of the thread: they go first.
    deleteTracks();
    readAheadThread.stopThread (2000);
}

//==============================================================================
void PlaybackEngine::prepare (int newBlockSize, double newSampleRate)
{
    newBlockSize = juce::jmax (1, newBlockSize);
    const int newMaxBlock = juce::jmax (newBlockSize, minMaxBlockSize);

    const juce::SpinLock::ScopedLockType deviceScope (deviceLock);
    const juce::ScopedLock trackScope (lock);

    blockSize.store (newBlockSize);
    maxBlockSize.store (newMaxBlock);
    sampleRate.store (newSampleRate);
    accumulators.setSize (2, newMaxBlock, false, true, false);

    stretcher = std::make_unique<TempoStretcher> (newSampleRate, newBlockSize, newMaxBlock);
    // The speed survives a new device.
    stretcher->setTempoPercent (tempoPercent);
    if (! stretchRequested)
        stretcher->requestStretching (0);
    playerBlocks.store (0);

    for (auto& track : tracks)
        track->prepare (newSampleRate, newBlockSize, newMaxBlock, readAhead ? &readAheadThread : nullptr);

    prepared.store (true);
}

void PlaybackEngine::release()
{
    const juce::SpinLock::ScopedLockType deviceScope (deviceLock);
    prepared.store (false);
}

//==============================================================================
void PlaybackEngine::post (const Command& command)
{
    const auto scope = commandFifo.write (1);
    if (scope.blockSize1 > 0)
        commandSlots[(size_t) scope.startIndex1] = command;
}

void PlaybackEngine::applyCommands()
{
    const auto scope = commandFifo.read (commandFifo.getNumReady());
    for (int i = 0; i < scope.blockSize1; ++i)
        apply (commandSlots[(size_t) (scope.startIndex1 + i)]);
    for (int i = 0; i < scope.blockSize2; ++i)
        apply (commandSlots[(size_t) (scope.startIndex2 + i)]);
}

void PlaybackEngine::startFade (Action newAction, juce::int64 position, bool restart)
{
    action = newAction;
    pendingSeek = position;
    pendingRestart = restart;
    seekLanded = false;
    fadeState.store ((int) FadeState::fadingOut);
}

void PlaybackEngine::apply (const Command& command)
{
    const bool idle = fadeState.load() == (int) FadeState::idle;
    switch (command.type)
    {
        case Command::play:
            // The loop is armed by play; starting outside it goes to its start first,
            // which is decided under the lock, where the tracks can be read.
            rangeActive.store (loopEnabled.load());
            startFade (Action::play, 0, true);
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
                    startFade (Action::seek, command.position, command.restart);
                }
                else
                {
                    // Still fading out, or silent: the tracks go to the new target (again,
                    // when they were already there) and the silence starts over.
                    pendingSeek = command.position;
                    pendingRestart = command.restart;
                    seekLanded = false;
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
            tempoPercent = command.percent;
            if (stretcher != nullptr)
                stretcher->setTempoPercent (command.percent);
            break;
        case Command::stretch:
            tempoPercent = command.percent;
            stretchRequested = std::abs (command.percent) > TempoStretcher::passThroughLimitPercent;
            if (stretcher != nullptr)
                stretcher->requestStretching (command.percent);
            break;
        case Command::suspendLoop:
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
    return (juce::int64) (loopLower.load() * length) <= position && position <= (juce::int64) (loopUpper.load() * length);
}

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
        const auto length = (double) tracks[(size_t) refIndex]->getLength();
        startFade (Action::seek, (juce::int64) (loopLower.load() * length), true);
    }
}

void PlaybackEngine::seekAll (juce::int64 position, bool restart)
{
    if (position <= 0 && ! restart)
    {
        for (auto& track : tracks)
            track->markEnded();
        position = 0;
    }
    position = juce::jmax ((juce::int64) 0, position);

    for (auto& track : tracks)
        if (track->seekTo (position) && ! paused.load() && (position > 0 || restart))
            track->resume();
}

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

void PlaybackEngine::renderBlock (const juce::AudioSourceChannelInfo& info)
{
    const int limit = juce::jmax (1, maxBlockSize.load());
    for (int done = 0; done < info.numSamples; done += limit)
        renderPiece (juce::AudioSourceChannelInfo (info.buffer, info.startSample + done, juce::jmin (limit, info.numSamples - done)));
}

void PlaybackEngine::renderPiece (const juce::AudioSourceChannelInfo& info)
{
    const int n = info.numSamples;
    applyCommands();

    if (! prepared.load() || accumulators.getNumSamples() < n)
    {
        info.clearActiveBufferRegion();
        return;
    }

    accumulators.clear (0, n);

    const juce::ScopedTryLock sl (lock);
    const bool locked = sl.isLocked();
    const bool haveTracks = locked && ! tracks.empty();

    if (locked && jumpCheckPending)
    {
        jumpCheckPending = false;
        if (haveTracks && rangeActive.load() && loopEnabled.load() && ! loopCoversPosition())
        {
            pendingSeek = (juce::int64) (loopLower.load() * (double) tracks[(size_t) refIndex]->getLength());
            seekLanded = false;
        }
    }

    if (haveTracks)
        rearmAndEnforceRange();

    // Once a seek has landed the tracks wait at their new place through the silent blocks.
    const bool waiting = fadeState.load() == (int) FadeState::silent && seekLanded && action != Action::play;

    if (! haveTracks || paused.load() || waiting)
    {
        if (locked)
            for (auto& track : tracks)
            {
                track->levelLeft.store (0.0f);
                track->levelRight.store (0.0f);
            }
    }
    else
    {
        const float target = targetDb.load();
        currentDb += (target - currentDb) * volumeSmoothing;
        const float master = currentDb < silenceBelowDb ? 0.0f : std::pow (10.0f, currentDb / masterGainDivisor);
        const float g = master * volumeMult.load();
        const bool wait = offline.load();

        const auto referencePosition = tracks[(size_t) refIndex]->getPosition();
        for (size_t i = 0; i < tracks.size(); ++i)
        {
            auto& track = *tracks[i];
            if (track.getLength() < referencePosition)
                track.markEnded();

            const bool covered = (int) i == refIndex && rangeActive.load() && loopEnabled.load() && loopCoversPosition();
            if (! track.render (info, wait) && (int) i == refIndex && fadeState.load() == (int) FadeState::idle)
            {
                // The piece has ended; a loop that reaches the end goes round instead.
                if (covered)
                    startFade (Action::seek, (juce::int64) (loopLower.load() * (double) track.getLength()), true);
                else
                    startFade (Action::stopAtStart, 0, false);
            }

            auto& buffer = *info.buffer;
            accumulators.addFrom (0, 0, buffer, 0, info.startSample, n, g);
            accumulators.addFrom (1, 0, buffer, juce::jmin (1, buffer.getNumChannels() - 1), info.startSample, n, g);
        }
    }

    auto& out = *info.buffer;
    auto write = [&] (float startGain, float endGain) {
        for (int channel = 0; channel < juce::jmin (2, out.getNumChannels()); ++channel)
        {
            out.copyFrom (channel, info.startSample, accumulators, channel, 0, n);
            if (startGain != 1.0f || endGain != 1.0f)
                out.applyGainRamp (channel, info.startSample, n, startGain, endGain);
        }
    };

    switch ((FadeState) fadeState.load())
    {
        case FadeState::idle:
            write (1.0f, 1.0f);
            break;

        case FadeState::fadingOut:
            write (1.0f, 0.0f);
            fadeGain = 0.0f;
            fadeState.store ((int) FadeState::silent);
            countdown = seekSilentBlocks;

            // The tracks move now, so that the read-ahead has the silent blocks to fill.
            if (locked && ! seekLanded && (action == Action::seek || action == Action::stopAtStart || action == Action::play))
            {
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
                    if (locked && --countdown < 1)
                    {
                        if (! seekLanded)
                            seekAll (pendingSeek, pendingRestart);
                        seekLanded = true;
                        fadeState.store ((int) FadeState::fadingIn);
                    }
                    break;

                case Action::play:
                    if (locked && ! seekLanded)
                        seekAll (pendingSeek, pendingRestart);
                    seekLanded = true;
                    paused.store (false);
                    fadeState.store ((int) FadeState::fadingIn);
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
    applyCommands();

    auto& buffer = *info.buffer;
    const int n = info.numSamples;
    int rendered = 0;
    while (stretcher->needsInput (n) && rendered < maxPlayerBlocksPerDeviceBlock)
    {
        renderPiece (info);
        stretcher->putBlock (buffer, info.startSample, n);
        playerBlocks.fetch_add (1, std::memory_order_relaxed);
        ++rendered;
    }

    stretcher->getBlock (buffer, info.startSample, n);
    stretcher->applySwitchFade (buffer, info.startSample, n);

    for (int channel = 2; channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, info.startSample, n);
    limitOutput (info);
}

//==============================================================================
std::vector<std::unique_ptr<InstrumentTrack>> PlaybackEngine::takeTracks()
{
    std::vector<std::unique_ptr<InstrumentTrack>> old;
    const juce::ScopedLock sl (lock);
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
    paused.store (true);
    folder = juce::File();
    deleteTracks();
    pieceSampleRate.store (0.0);
    if (! detachedGains)
        PieceSampleRate::set (0);
    listeners.call ([] (Listener& l) { l.engineUnloaded(); });
}

void PlaybackEngine::setDetachedGains (std::map<juce::String, float> gainsByFileName)
{
    detachedGains = std::move (gainsByFileName);
}

PlaybackEngine::LoadReport PlaybackEngine::loadFolder (const juce::File& audioFolder, const PieceSettings& settings)
{
    LoadReport report;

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
        deleteTracks();
    }

    volumeMult.store (saneVolumeMult (settings.volumeMult));
    folder = audioFolder;

    std::vector<std::unique_ptr<InstrumentTrack>> loaded;
    auto* catalogue = InstrumentMapper::getInstance();

    for (const auto& file : audioFiles (audioFolder))
    {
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
            track->setFixedGain (gain != detachedGains->end() ? juce::jmax (0.0f, gain->second) : 0.0f);
        }
        else
        {
            const auto code = file.getFileNameWithoutExtension().substring (0, 3);
            if (auto* instrument = catalogue->findInstrument (code))
                instrument->attachTrack (track.get());
        }
        loaded.push_back (std::move (track));
    }

    // The reference is the longest track, and its file's rate is the piece's: every
    // track counts its positions in it, whatever rate the device runs at.
    int reference = 0;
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
        const juce::ScopedLock sl (lock);
        if (preparedRate != sampleRate.load() || preparedBlock != blockSize.load())
            for (auto& track : loaded)
                track->prepare (sampleRate.load(), blockSize.load(), maxBlockSize.load(), readAhead ? &readAheadThread : nullptr);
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
    wind.store (0);
    for (auto& track : tracks)
        track->resume();
    post ({ Command::play });
}

void PlaybackEngine::pause()
{
    post ({ Command::pause, 0, stopWinding() });
}

void PlaybackEngine::requestSeek (juce::int64 position, bool force, bool restartAtStart)
{
    post ({ Command::seek, position, force, restartAtStart });
}

void PlaybackEngine::requestStep (juce::int64 position, bool restartAtStart)
{
    post ({ Command::step, position, false, restartAtStart });
}

void PlaybackEngine::stopAtStart()
{
    post ({ Command::stop });
}

void PlaybackEngine::setTargetDb (float decibels) noexcept
{
    if (std::isfinite (decibels))
        targetDb.store (decibels);
}

void PlaybackEngine::settleVolume (float decibels) noexcept
{
    if (! std::isfinite (decibels))
        return;
    targetDb.store (decibels);
    currentDb = decibels;
}

void PlaybackEngine::setTempoPercent (int percent)
{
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
    loopLower.store (std::isfinite (lower) ? juce::jlimit (0.0, 1.0, lower) : 0.0);
    loopUpper.store (std::isfinite (upper) ? juce::jlimit (0.0, 1.0, upper) : 1.0);
}

void PlaybackEngine::suspendLoop()
{
    post ({ Command::suspendLoop });
}

bool PlaybackEngine::isInsideRange() const
{
    return loopCoversPosition();
}

//==============================================================================
juce::int64 PlaybackEngine::getPosition() const
{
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
    return index >= 0 && index < (int) tracks.size() ? tracks[(size_t) index].get() : nullptr;
}
