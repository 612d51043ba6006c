#include "transport/InstrumentPlayer.h"

#include "audio/InstrumentMapper.h"
#include "audio/StoredSampleFormat.h"
#include "localisation/Captions.h"
#include "pieces/GlobalPieceLoader.h"
#include "pieces/PieceDataManager.h"
#include "pieces/PieceInfo.h"
#include "transport/BarNavigator.h"
#include "transport/DeviceSampleRate.h"

#include <cmath>

InstrumentPlayer* InstrumentPlayer::instance = nullptr;

InstrumentPlayer::InstrumentPlayer()
    : fromField (getCaption ("FROM_MESS"), juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier, 0),
                 juce::KeyPress (juce::KeyPress::leftKey, juce::ModifierKeys::shiftModifier, 0)),
      toField (getCaption ("TO_MESS"), juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::altModifier, 0),
               juce::KeyPress (juce::KeyPress::leftKey, juce::ModifierKeys::altModifier, 0))
{
    PieceDataManager::getInstance()->registerIntValue ("EncryptionType", &encryptionType);
    AudioController::setSoloedTrackQuery (this);

    positionSlider.setSliderStyle (juce::Slider::LinearBar);
    positionSlider.setRange (0.0, 1.0, 0.00001);
    positionSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    positionSlider.setColour (juce::Slider::trackColourId, juce::Colour (0xFFDD9526));
    positionSlider.setColour (juce::Slider::backgroundColourId, juce::Colour (0xFFACB6BF));
    positionSlider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    positionSlider.setLookAndFeel (&lookAndFeel);
    positionSlider.setEnabled (false);
    positionSlider.addListener (this);
    addAndMakeVisible (positionSlider);

    for (auto* label : { &timeLabel, &barLabel, &separatorLabel })
    {
        label->setColour (juce::Label::textColourId, juce::Colour (0xFF131313));
        label->setFont (juce::Font (13.0f));
        label->setJustificationType (juce::Justification::centredLeft);
        label->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*label);
    }
    separatorLabel.setText (" | ", juce::dontSendNotification);
    resetLabels();

    rangeSlider.setColour (juce::Slider::backgroundColourId, juce::Colour (0xFF6396C1));
    rangeSlider.setLookAndFeel (&lookAndFeel);
    rangeSlider.addListener (this);
    addAndMakeVisible (rangeSlider);
    for (auto* field : { &fromField, &toField })
    {
        field->addChangeListener (this);
        addChildComponent (*field);
    }

    // The loop starts off: every linked control disabled.
    LinkedComponents::setAllEnabled (false);
}

InstrumentPlayer::~InstrumentPlayer()
{
    stopTimer();
    deleteTracks();
    positionSlider.setLookAndFeel (nullptr);
    rangeSlider.setLookAndFeel (nullptr);

    if (auto* store = PieceDataManager::getInstanceWithoutCreating())
        store->unregisterValue ("EncryptionType", &encryptionType);
    AudioController::setSoloedTrackQuery (nullptr);

    if (instance == this)
        instance = nullptr;
}

InstrumentPlayer* InstrumentPlayer::getInstance()
{
    if (instance == nullptr)
        instance = new InstrumentPlayer();
    return instance;
}

void InstrumentPlayer::deleteInstance()
{
    delete instance;
}

//==============================================================================
void InstrumentPlayer::prepare (int newBlockSize, double newSampleRate)
{
    blockSize.store (newBlockSize);
    sampleRate.store (newSampleRate);
    accumulators.setSize (2, juce::jmax (1, newBlockSize), false, true, false);
}

void InstrumentPlayer::post (const Command& command)
{
    const auto scope = commandFifo.write (1);
    if (scope.blockSize1 > 0)
        commandSlots[(size_t) scope.startIndex1] = command;
}

void InstrumentPlayer::applyCommands()
{
    const auto scope = commandFifo.read (commandFifo.getNumReady());
    auto apply = [this] (const Command& command) {
        const bool idle = fadeState.load() == 0;
        switch (command.type)
        {
            case Command::play:
                action = 4;
                fadeState = 1;
                break;
            case Command::pause:
                // A pause during a fade counts only while winding (command.force).
                if (idle || command.force)
                {
                    action = 2;
                    fadeState = 1;
                }
                break;
            case Command::seek:
                if (idle || command.force)
                {
                    pendingSeek = command.position;
                    action = 1;
                    fadeState = 1;
                }
                break;
            case Command::stop:
                if (idle)
                {
                    pendingSeek = 0;
                    action = 3;
                    fadeState = 1;
                }
                break;
        }
    };

    for (int i = 0; i < scope.blockSize1; ++i)
        apply (commandSlots[(size_t) (scope.startIndex1 + i)]);
    for (int i = 0; i < scope.blockSize2; ++i)
        apply (commandSlots[(size_t) (scope.startIndex2 + i)]);
}

void InstrumentPlayer::rearmAndEnforceRange()
{
    const auto& reference = *tracks[(size_t) refIndex];
    const auto position = reference.getPosition();
    const auto length = (double) reference.getLength();
    const auto minPos = (juce::int64) (rangeSlider.lowerForAudio() * length);
    const auto maxPos = (juce::int64) (rangeSlider.upperForAudio() * length);
    const bool inside = minPos <= position && position <= maxPos;

    if (inside && ! rangeSlider.pressedForAudio())
        rangeActive = rangeSlider.enabledForAudio();

    if (rangeActive.load() && rangeSlider.enabledForAudio() && ! inside && fadeState.load() == 0)
    {
        pendingSeek = minPos;
        action = 1;
        fadeState = 1;
    }
}

void InstrumentPlayer::seekAll (juce::int64 position)
{
    if (position <= 0)
    {
        for (auto& track : tracks)
            track->markEnded();
        position = 0;
    }

    for (auto& track : tracks)
        if (track->seekTo (position) && ! paused.load() && position > 0)
            track->resume();
}

void InstrumentPlayer::renderBlock (const juce::AudioSourceChannelInfo& info)
{
    const int n = info.numSamples;
    if (accumulators.getNumSamples() < n)
        accumulators.setSize (2, n, false, true, true); // only a block larger than the device announced

    accumulators.clear (0, n);
    applyCommands();

    const juce::ScopedTryLock sl (lock);
    const bool haveTracks = sl.isLocked() && ! tracks.empty();

    if (haveTracks)
        rearmAndEnforceRange();

    if (! haveTracks || paused.load())
    {
        if (sl.isLocked())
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

        const auto referencePosition = tracks[(size_t) refIndex]->getPosition();
        for (size_t i = 0; i < tracks.size(); ++i)
        {
            auto& track = *tracks[i];
            if (track.getLength() < referencePosition)
                track.markEnded();

            if (! track.render (info) && (int) i == refIndex && fadeState.load() == 0)
            {
                pendingSeek = 0;
                action = 3;
                fadeState = 1;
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

    switch (fadeState.load())
    {
        case 0:
            write (1.0f, 1.0f);
            break;

        case 1:
            write (1.0f, 0.0f);
            fadeGain = 0.0f;
            fadeState = 2;
            countdown = seekSilentBlocks;
            break;

        case 2:
            info.clearActiveBufferRegion();
            if (action == 2)
            {
                paused = true;
                fadeState = 3;
            }
            else if (action == 3)
            {
                paused = true;
                if (sl.isLocked() && --countdown < 1)
                {
                    seekAll (pendingSeek);
                    fadeState = 3;
                }
            }
            else if (action == 1)
            {
                if (sl.isLocked() && --countdown < 1)
                {
                    seekAll (pendingSeek);
                    fadeState = 3;
                }
            }
            else if (action == 4)
            {
                paused = false;
                fadeState = 3;
            }
            break;

        case 3:
        {
            const float g0 = fadeGain;
            fadeGain += fadeInStepPerBlock;
            if (fadeGain >= 1.0f)
                fadeState = 0;
            write (g0, juce::jmin (fadeGain, 1.0f));
            break;
        }

        default:
            break;
    }

    // Channels beyond the two the player fills stay silent.
    for (int channel = 2; channel < out.getNumChannels(); ++channel)
        out.clear (channel, info.startSample, n);
}

//==============================================================================
std::vector<std::unique_ptr<InstrumentTrack>> InstrumentPlayer::takeTracks()
{
    std::vector<std::unique_ptr<InstrumentTrack>> old;
    const juce::ScopedLock sl (lock);
    old.swap (tracks);
    refIndex = 0;
    return old;
}

void InstrumentPlayer::deleteTracks()
{
    // Deleted outside the lock: the audio thread no longer sees them.
    auto old = takeTracks();
    old.clear();
    AudioController::refreshAnySolo();
}

void InstrumentPlayer::unload()
{
    positionSlider.setEnabled (false);
    paused = true;
    folder = juce::File();
    deleteTracks();
    resetLabels();
}

void InstrumentPlayer::loadFolder (const juce::File& audioFolder)
{
    if (audioFolder == folder && folder != juce::File())
    {
        for (auto& track : tracks)
            track->markEnded();
        return;
    }

    if (folder != juce::File())
    {
        paused = true;
        deleteTracks();
        resetLabels();
    }

    StoredSampleFormat::encryptionMode().store (encryptionType);
    // The piece's metadata is loaded by now; the audio thread reads its own copy.
    volumeMult.store (PieceDataManager::getInstance()->getPieceValues().volumeMult);
    folder = audioFolder;

    std::vector<std::unique_ptr<InstrumentTrack>> loaded;
    juce::int64 totalBytes = 0;
    auto* catalogue = InstrumentMapper::getInstance();

    for (const auto& entry : juce::RangedDirectoryIterator (audioFolder, false, audioFileWildcard, juce::File::findFiles))
    {
        const auto file = entry.getFile();
        totalBytes += file.getSize();

        auto track = std::make_unique<InstrumentTrack> (file);
        const auto code = file.getFileNameWithoutExtension().substring (0, 3);
        if (auto* instrument = catalogue->findInstrument (code))
            instrument->attachTrack (track.get());
        loaded.push_back (std::move (track));
    }

    PieceInfo::getInstance()->totalAudioBytes = totalBytes;

    int reference = 0;
    for (size_t i = 0; i < loaded.size(); ++i)
    {
        loaded[i]->prepare (sampleRate.load(), blockSize.load());
        if (loaded[i]->getLength() > loaded[(size_t) reference]->getLength())
            reference = (int) i;
    }

    {
        const juce::ScopedLock sl (lock);
        tracks.swap (loaded);
        refIndex = reference;
    }

    positionSlider.setEnabled (! tracks.empty());
    startTimer (timerPeriodMs);

    const int numBars = BarNavigator::getInstance()->getNumBars();
    const bool hasBars = numBars > 0;
    barLabel.setVisible (hasBars);
    separatorLabel.setVisible (hasBars);
    fromField.setVisible (hasBars);
    toField.setVisible (hasBars);
    fromField.setRange (0, numBars - 1);
    toField.setRange (1, numBars);
    rangeSliderMoved();

    catalogue->refreshPresence();
}

//==============================================================================
void InstrumentPlayer::play()
{
    wind = 0;
    for (auto& track : tracks)
        track->resume();
    rangeActive = rangeSlider.isEnabled();
    if (rangeActive.load() && rangeSlider.isEnabled() && ! isInsideRange() && fadeState.load() == 0 && ! tracks.empty())
        requestSeek ((juce::int64) (rangeSlider.getMinValue() * (double) getLength()), false);
    post ({ Command::play });
}

void InstrumentPlayer::pause()
{
    const bool winding = wind.exchange (0) != 0;
    post ({ Command::pause, 0, winding });
}

void InstrumentPlayer::requestSeek (juce::int64 position, bool force)
{
    post ({ Command::seek, position, force });
}

void InstrumentPlayer::stopAtStart()
{
    post ({ Command::stop });
}

void InstrumentPlayer::nextBar()
{
    const auto start = BarNavigator::getInstance()->nextBarStart (getPosition());
    if (start > 0 && fadeState.load() == 0)
        requestSeek (start, false);
}

void InstrumentPlayer::previousBar()
{
    auto* bars = BarNavigator::getInstance();
    if (bars->getNumBars() == 0)
        return;

    const auto earlier = (juce::int64) ((double) getPosition() - BarNavigator::previousBarBacktrackSeconds * DeviceSampleRate::get());
    const auto start = bars->barStart (bars->barIndexAt (earlier));
    if (start > 0 && fadeState.load() == 0)
        requestSeek (start, false);
}

//==============================================================================
juce::int64 InstrumentPlayer::getPosition() const
{
    return tracks.empty() ? 0 : tracks[(size_t) refIndex]->getPosition();
}

juce::int64 InstrumentPlayer::getLength() const
{
    return tracks.empty() ? 0 : tracks[(size_t) refIndex]->getLength();
}

double InstrumentPlayer::getDurationSeconds() const
{
    if (tracks.empty() || tracks[(size_t) refIndex]->getSampleRate() <= 0)
        return 0.0;
    return (double) getLength() / tracks[(size_t) refIndex]->getSampleRate();
}

int InstrumentPlayer::getReferenceState() const
{
    return tracks.empty() ? 0 : (int) tracks[(size_t) refIndex]->getState();
}

bool InstrumentPlayer::hasSoloedTrack() const
{
    for (auto& track : tracks)
        if (track->isSolo())
            return true;
    return false;
}

//==============================================================================
juce::String InstrumentPlayer::timeText (juce::int64 position, int rate)
{
    const auto ms = rate > 0 ? position * 1000 / rate : 0;
    return juce::String (ms / 60000).paddedLeft ('0', 2) + "m " + juce::String ((ms / 1000) % 60).paddedLeft ('0', 2) + "s "
         + juce::String ((ms % 1000) / 10).paddedLeft ('0', 2) + "ms";
}

juce::String InstrumentPlayer::barText (int barNumber)
{
    return "mes. " + juce::String (barNumber).paddedLeft ('0', 3);
}

void InstrumentPlayer::resetLabels()
{
    timeLabel.setText ("00m 00s 00ms", juce::dontSendNotification);
    barLabel.setText ("mes. 000", juce::dontSendNotification);
}

void InstrumentPlayer::timerCallback()
{
    const int speed = wind.load();
    if (speed != 0 && ! tracks.empty())
    {
        const double duration = getDurationSeconds();
        if (duration > 0.0)
        {
            const float step = (float) getLength() * (float) speed * (float) timerPeriodMs / ((float) duration * 1000.0f);
            if (fadeState.load() == 0)
                requestSeek ((juce::int64) ((float) getPosition() + step), false);
        }
    }

    if (tracks.empty())
        return;

    const auto length = getLength();
    if (length != 0 && ! positionSlider.isMouseButtonDown())
        positionSlider.setValue ((double) getPosition() / (double) length, juce::dontSendNotification);

    timeLabel.setText (timeText (getPosition(), tracks[(size_t) refIndex]->getSampleRate()), juce::dontSendNotification);
    barLabel.setText (barText (BarNavigator::getInstance()->barNumberAtPosition (getPosition())), juce::dontSendNotification);
}

void InstrumentPlayer::sliderValueChanged (juce::Slider* slider)
{
    if (slider == &positionSlider && fadeState.load() == 0)
        requestSeek ((juce::int64) (positionSlider.getValue() * (double) getLength()), false);
    else if (slider == &rangeSlider)
        rangeSliderMoved();
}

void InstrumentPlayer::sliderDragStarted (juce::Slider*)
{
    rangeActive = false;
}

void InstrumentPlayer::sliderDragEnded (juce::Slider*)
{
    rangeSlider.refreshMirrors();
    if (isInsideRange())
        rangeActive = rangeSlider.isEnabled();
}

//==============================================================================
bool InstrumentPlayer::isInsideRange() const
{
    const auto length = getLength();
    const auto minPos = (juce::int64) (rangeSlider.getMinValue() * (double) length);
    const auto maxPos = (juce::int64) (rangeSlider.getMaxValue() * (double) length);
    const auto position = getPosition();
    return minPos <= position && position <= maxPos;
}

bool InstrumentPlayer::isRangeTooShort() const
{
    // The slider keeps its values on a grid of its interval, so a range of exactly one
    // second can come out a hair shorter; one grid step is allowed for that.
    const double length = (double) getLength();
    const double grid = rangeSlider.getInterval() * length;
    return (rangeSlider.getMaxValue() - rangeSlider.getMinValue()) * length < (double) DeviceSampleRate::get() - grid;
}

void InstrumentPlayer::setRangeLower (double value, juce::NotificationType notification)
{
    rangeSlider.setMinValue (value, notification, false);
    rangeSlider.refreshMirrors();
}

void InstrumentPlayer::setRangeUpper (double value)
{
    rangeSlider.setMaxValue (value, juce::dontSendNotification, false);
    rangeSlider.refreshMirrors();
}

void InstrumentPlayer::rangeSliderMoved()
{
    rangeSlider.refreshMirrors();
    auto* bars = BarNavigator::getInstance();
    const auto length = getLength();
    fromField.setValue (bars->barIndexAt ((juce::int64) (rangeSlider.getMinValue() * (double) length)), false);
    toField.setValue (bars->barIndexAt ((juce::int64) (rangeSlider.getMaxValue() * (double) length)), false);

    if (isRangeTooShort() && length != 0)
        setRangeLower ((double) ((float) rangeSlider.getMaxValue() - (float) DeviceSampleRate::get() / (float) length),
                       juce::sendNotificationAsync);
}

void InstrumentPlayer::fromFieldChanged()
{
    auto* bars = BarNavigator::getInstance();
    const auto length = (double) getLength();
    if (length <= 0.0)
        return;

    const int from = fromField.getValue();
    setRangeLower ((double) bars->barStart (from) / length, juce::dontSendNotification);

    if (isRangeTooShort())
    {
        const auto next = bars->nextBarStart (bars->barStart (from));
        if (next >= 1)
        {
            setRangeUpper ((double) next / length);
            toField.setValueNotifyingChange (from + 1);
        }
    }
}

void InstrumentPlayer::toFieldChanged()
{
    auto* bars = BarNavigator::getInstance();
    const auto length = getLength();
    if (length <= 0)
        return;

    const int to = toField.getValue();
    const auto barStart = bars->barStart (to);
    const auto s = barStart >= 0 ? barStart : length;
    setRangeUpper ((double) s / (double) length);

    if (isRangeTooShort() && bars->nextBarStart (s) > 0)
    {
        setRangeLower ((double) bars->barStart (to - 1) / (double) length, juce::dontSendNotification);
        fromField.setValueNotifyingChange (to - 1);
    }
}

void InstrumentPlayer::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &fromField)
        fromFieldChanged();
    else if (source == &toField)
        toFieldChanged();
}

void InstrumentPlayer::toggleLoop()
{
    auto* loader = GlobalPieceLoader::getInstanceWithoutCreating();
    if (loader == nullptr || ! loader->isPieceOpen())
        return;

    const bool enable = ! rangeSlider.isEnabled();
    rangeSlider.setEnabled (enable);
    LinkedComponents::setAllEnabled (enable);
}

bool InstrumentPlayer::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto mods = key.getModifiers();
    const int code = key.getKeyCode();

    // Ctrl is not examined for the Alt+Shift moves.
    if (mods.isAltDown() && mods.isShiftDown() && (code == juce::KeyPress::rightKey || code == juce::KeyPress::leftKey))
    {
        const int step = code == juce::KeyPress::rightKey ? 1 : -1;
        fromField.setValue (fromField.getValue() + step, true);
        toField.setValue (toField.getValue() + step, true);
        return true;
    }

    if ((code == 'L' || code == 'l') && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
    {
        auto* loader = GlobalPieceLoader::getInstanceWithoutCreating();
        if (loader == nullptr || ! loader->isPieceOpen())
            return false;
        toggleLoop();
        return true;
    }

    return false;
}

void InstrumentPlayer::resized()
{
    const int w = getWidth();
    timeLabel.setBounds (10, 0, 90, 13);
    separatorLabel.setBounds (timeLabel.getRight() - 5, 0, 20, 13);
    barLabel.setBounds (separatorLabel.getRight() - 10, 0, (int) (0.3 * w), 13);
    positionSlider.setBounds (10, 13, w - 20, 20);
    fromField.setBounds (w - 210, 0, 110, 13);
    toField.setBounds (w - 100, 0, 90, 13);
    rangeSlider.setBounds (10, 27, w - 20, 34);
}
