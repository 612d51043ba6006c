/*
 * Drives the transport panel: it turns clicks, drags, field edits and commands into engine
 * requests and shows the engine's state back on a timer. The loop lives in rangeSlider as two
 * proportions of the piece, while the FROM and TO fields hold bar indexes for the same range. An
 * edit on either side updates the other, and publishLoop passes the slider's range, switch and
 * held state to the engine. Bar steps go through stepBase, which remembers a target still under
 * way. Bars must be loaded before engineFolderLoaded runs, since it takes the field ranges from
 * them.
 */
#include "transport/InstrumentPlayer.h"

#include "localisation/CommandTable.h"

#include "audio/InstrumentMapper.h"
#include "audio/MixSummary.h"
#include "audio/PieceSampleRate.h"
#include "localisation/Captions.h"
#include "transport/BarNavigator.h"

#include <cmath>

InstrumentPlayer* InstrumentPlayer::instance = nullptr;

// Nothing here needs an open piece: the position slider starts disabled and the fields hidden,
// until engineFolderLoaded finds tracks and bars.
InstrumentPlayer::InstrumentPlayer()
    : fromField (getCaption ("FROM_MESS")), toField (getCaption ("TO_MESS"), -1)
{
    engine.addListener (this);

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

    // A click goes to its bar's start (while no fade runs, as the slider's moves); a drag
    // loops the bars it covers, switching the loop on.
    overview.onSeek = [this] (juce::int64 position) {
        if (canSeek())
            engine.requestSeek (position, false);
    };
    overview.onLoopDrag = [this] (int from, int to) {
        if (! rangeSlider.isEnabled())
            toggleLoop();
        // The order keeps FROM from passing TO on the way. Going from bars 2-4 to 6-8, TO becomes
        // 8 before FROM becomes 6; going from 6-8 to 2-4, FROM becomes 2 before TO becomes 4.
        if (from >= toField.getValue())
        {
            toField.setValue (to, true);
            fromField.setValue (from, true);
        }
        else
        {
            fromField.setValue (from, true);
            toField.setValue (to, true);
        }
    };
    addAndMakeVisible (overview);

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

    mixStatusLabel.setColour (juce::Label::textColourId, juce::Colour (0xFF8A3B12));
    mixStatusLabel.setFont (juce::Font (12.0f, juce::Font::bold));
    mixStatusLabel.setJustificationType (juce::Justification::centredRight);
    mixStatusLabel.setMinimumHorizontalScale (0.7f);
    mixStatusLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (mixStatusLabel);

    rangeSlider.setColour (juce::Slider::backgroundColourId, juce::Colour (0xFF6396C1));
    rangeSlider.setLookAndFeel (&lookAndFeel);
    rangeSlider.addListener (this);
    rangeSlider.onLoopChanged = [this] { publishLoop(); };
    addAndMakeVisible (rangeSlider);
    for (auto* field : { &fromField, &toField })
    {
        field->addChangeListener (this);
        addChildComponent (*field);
    }

    // The loop starts off: every linked control disabled.
    LinkedComponents::setAllEnabled (false);
    publishLoop();
    bindCommands();
}

// The bindings are registered under this object, so the destructor can remove them with one
// unbind. Several lambdas use its members and must not outlive it.
void InstrumentPlayer::bindCommands()
{
    using C = CommandTable;
    auto& commands = *CommandTable::getInstance();
    const auto move = [this] (std::initializer_list<NumberDraggable*> fields, int step) {
        for (auto* field : fields)
            field->setValue (field->getValue() + step, true);
    };
    commands.bind (C::rangeLater, this, [move, this] { move ({ &fromField, &toField }, 1); });
    commands.bind (C::rangeEarlier, this, [move, this] { move ({ &fromField, &toField }, -1); });
    commands.bind (C::fromLater, this, [move, this] { move ({ &fromField }, 1); });
    commands.bind (C::fromEarlier, this, [move, this] { move ({ &fromField }, -1); });
    commands.bind (C::toLater, this, [move, this] { move ({ &toField }, 1); });
    commands.bind (C::toEarlier, this, [move, this] { move ({ &toField }, -1); });
    commands.bind (C::toggleLoop, this, [this] { toggleLoop(); }, [] { return LinkedComponents::isPieceOpen(); });

    // The catalogue's section keys: 1 to 9 and A solo, with Alt mute, 0 clears.
    for (int i = 0; i < 10; ++i)
    {
        // Index 0 to 8 gives '1' to '9' and index 9 gives 'A'. The ids are reached by adding i, so
        // each group of ten in the command table must stay consecutive and in this order.
        const auto key = (juce::juce_wchar) (i < 9 ? '1' + i : 'A');
        commands.bind ((C::Id) (C::soloSection1 + i), this, [key] { InstrumentMapper::getInstance()->handleShortcut (key, false); });
        commands.bind ((C::Id) (C::muteSection1 + i), this, [key] { InstrumentMapper::getInstance()->handleShortcut (key, true); });
    }
    commands.bind (C::clearSolos, this, [] { InstrumentMapper::getInstance()->handleShortcut ('0', false); });
    commands.bind (C::clearMutes, this, [] { InstrumentMapper::getInstance()->handleShortcut ('0', true); });

    // Shift with the same keys: the spotlight on the section, or off again.
    for (int i = 0; i < 10; ++i)
        commands.bind ((C::Id) (C::spotlightSection1 + i), this, [this, i] {
            auto* catalogue = InstrumentMapper::getInstance();
            catalogue->getSpotlight().toggle (catalogue->findNode (InstrumentMapper::shortcutSections()[i]));
            updateMixStatus();
        });
}

InstrumentPlayer::~InstrumentPlayer()
{
    // The timer, commands, callback and listener are cut off before the tracks go, so that none of
    // them reaches a half-destroyed player. The command table is only looked up, not created,
    // because it may already be gone.
    stopTimer();
    if (auto* commands = CommandTable::getInstanceWithoutCreating())
        commands->unbind (this);
    rangeSlider.onLoopChanged = nullptr;
    engine.removeListener (this);
    engine.deleteTracks();
    // JUCE requires that no component still uses a LookAndFeel when that object is destroyed.
    positionSlider.setLookAndFeel (nullptr);
    rangeSlider.setLookAndFeel (nullptr);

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
void InstrumentPlayer::engineUnloaded()
{
    overview.pieceUnloaded();
    positionSlider.setEnabled (false);
    resetLabels();
}

void InstrumentPlayer::engineFolderLoaded()
{
    overview.pieceLoaded();
    resetLabels();
    positionSlider.setEnabled (engine.getNumTracks() > 0);
    startTimer (timerPeriodMs);

    const int numBars = BarNavigator::getInstance()->getNumBars();
    const bool hasBars = numBars > 0;
    barLabel.setVisible (hasBars);
    separatorLabel.setVisible (hasBars);
    fromField.setVisible (hasBars);
    toField.setVisible (hasBars);
    // FROM is the index of the first bar, TO the index of the bar at whose start the loop ends,
    // with numBars standing for the end of the piece. With 4 bars FROM runs from 0 to 3 and TO
    // from 1 to 4.
    fromField.setRange (0, numBars - 1);
    toField.setRange (1, numBars);
    // The slider's proportions now refer to a new length, so the range is published again, widened
    // if it is under a second, and shown in the new bars.
    rangeSliderMoved();
}

void InstrumentPlayer::publishLoop()
{
    // The engine truncates proportion × length: half a sample more lands it on the
    // position itself.
    const auto length = (double) getLength();
    // Rounding could turn 333 / 1000 * 1000 into 332 after truncation, whereas 333.5 / 1000 * 1000
    // gives 333. With no length there is nothing to convert, and the bare proportion is passed on.
    auto exact = [&] (double proportion) { return length > 0.0 ? ((double) rangePosition (proportion) + 0.5) / length : proportion; };
    engine.setLoopRange (exact (rangeSlider.getMinValue()), exact (rangeSlider.getMaxValue()));
    engine.setLoopEnabled (rangeSlider.isEnabled());
    engine.setLoopHeld (rangeSlider.isPressed() || positionHeld);
}

//==============================================================================
void InstrumentPlayer::nextBar()
{
    const auto start = BarNavigator::getInstance()->nextBarStart (stepBase());
    if (start > 0)
    {
        stepTarget = start;
        engine.requestStep (start, false);
    }
}

// Take two quick calls of previousBar at 200500, with starts 0, 100000 and 200000 at 44100 Hz. The
// first targets 100000. At the second the position may not have moved yet, but counting from
// 100000 looks back to 69130 and so reaches 0, rather than 100000 again.
juce::int64 InstrumentPlayer::stepBase()
{
    // A step's seek still on its way: the next step moves on from where it goes.
    if (stepTarget >= 0 && (engine.hasPendingCommands() || getFadeState() != 0))
        return stepTarget;
    stepTarget = -1;
    return getPosition();
}

void InstrumentPlayer::previousBar()
{
    auto* bars = BarNavigator::getInstance();
    if (bars->getNumBars() == 0)
        return;

    // The same look-back as previousBarStart, but counted from stepBase, so that repeated presses
    // keep moving back.
    const auto earlier = (juce::int64) ((double) stepBase() - BarNavigator::previousBarBacktrackSeconds * PieceSampleRate::get());
    const auto start = bars->barStart (bars->barIndexAt (earlier));
    // A first bar at sample 0 is reached too: that seek starts playback again from there.
    if (start >= 0)
    {
        stepTarget = start;
        engine.requestStep (start, true);
    }
}

//==============================================================================
juce::String InstrumentPlayer::timeText (juce::int64 position, int rate)
{
    // Sample 2701440 at 44100 Hz is 61257 ms, shown as 01m 01s 25ms: the last pair counts
    // hundredths of a second. Minutes run on past 59, and a rate of 0 gives zeros.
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

void InstrumentPlayer::play()
{
    // The count-in follows the bar about to play.
    std::vector<juce::int64> starts;
    for (const auto& bar : BarNavigator::getInstance()->getBars())
        starts.push_back (bar.start);
    engine.setBarStarts (std::move (starts));
    engine.play();
}

void InstrumentPlayer::updateMixStatus()
{
    const auto* catalogue = InstrumentMapper::getInstanceWithoutCreating();
    auto text = catalogue != nullptr && engine.getNumTracks() > 0 ? MixSummary::describe (*catalogue) : juce::String();
    // The practice text goes in front of the mix summary, with a dot between them only when both
    // exist. practiceStatus may be unset.
    if (const auto practice = practiceStatus ? practiceStatus() : juce::String(); practice.isNotEmpty())
        text = practice + (text.isEmpty() ? juce::String() : juce::String::fromUTF8 (" \xc2\xb7 ") + text);
    if (text != mixStatusLabel.getText())
        mixStatusLabel.setText (text, juce::dontSendNotification);
}

void InstrumentPlayer::timerCallback()
{
    updateMixStatus();
    if (getFadeState() == 0 && ! engine.hasPendingCommands())
        stepTarget = -1;
    const int speed = engine.getWind();
    const int numTracks = engine.getNumTracks();
    if (speed != 0 && numTracks > 0)
    {
        const double duration = getDurationSeconds();
        if (duration > 0.0)
        {
            // Samples to move in one tick: length over duration is samples per second, multiplied
            // by the wind speed and the tick's length. At 44100 samples a second, speed 4 and a 50
            // ms tick, that is 8820; a negative speed moves back.
            const float step = (float) getLength() * (float) speed * (float) timerPeriodMs / ((float) duration * 1000.0f);
            if (canSeek())
                engine.requestSeek ((juce::int64) ((float) getPosition() + step), false);
        }
    }

    if (numTracks == 0)
        return;

    const auto length = getLength();
    // The slider is left alone under the mouse, so it does not jump out of the user's hand. With a
    // notification, this update would come back through sliderValueChanged as a seek.
    if (length != 0 && ! positionSlider.isMouseButtonDown())
        positionSlider.setValue ((double) getPosition() / (double) length, juce::dontSendNotification);

    const auto* reference = engine.getNumTracks() > 0 ? engine.getTrack (0) : nullptr;
    const int rate = reference != nullptr ? reference->getSampleRate() : 0;
    timeLabel.setText (timeText (getPosition(), rate), juce::dontSendNotification);
    barLabel.setText (barText (BarNavigator::getInstance()->barNumberAtPosition (getPosition())), juce::dontSendNotification);
}

void InstrumentPlayer::sliderValueChanged (juce::Slider* slider)
{
    if (slider == &positionSlider && canSeek())
        engine.requestSeek ((juce::int64) (positionSlider.getValue() * (double) getLength()), false);
    else if (slider == &rangeSlider)
        rangeSliderMoved();
}

void InstrumentPlayer::sliderDragStarted (juce::Slider* slider)
{
    if (slider == &positionSlider)
        positionHeld = true;
    // positionHeld must be set before this, because publishLoop reads it; for the range slider,
    // isPressed supplies the held state.
    publishLoop();
    engine.suspendLoop();
}

void InstrumentPlayer::sliderDragEnded (juce::Slider* slider)
{
    // The engine re-arms the loop once playback has settled inside the range.
    if (slider == &positionSlider)
        positionHeld = false;
    publishLoop();
}

//==============================================================================
bool InstrumentPlayer::isRangeTooShort() const
{
    // The slider keeps its values on a grid of its interval, so a range of exactly one
    // second can come out a hair shorter; one grid step is allowed for that.
    const double length = (double) getLength();
    const double grid = rangeSlider.getInterval() * length;
    return (rangeSlider.getMaxValue() - rangeSlider.getMinValue()) * length < (double) PieceSampleRate::get() - grid;
}

void InstrumentPlayer::setRangeLower (double value, juce::NotificationType notification)
{
    // The last argument stops the slider from pushing its other end along, so callers that need
    // the start beyond the present end must move the end first.
    rangeSlider.setMinValue (value, notification, false);
    publishLoop();
}

void InstrumentPlayer::setRangeUpper (double value)
{
    rangeSlider.setMaxValue (value, juce::dontSendNotification, false);
    publishLoop();
}

juce::int64 InstrumentPlayer::rangePosition (double proportion) const
{
    const auto length = (double) getLength();
    const auto position = (juce::int64) (proportion * length);
    auto* bars = BarNavigator::getInstance();
    if (length <= 0.0 || bars->getNumBars() == 0)
        return position;

    // A bar start may come back from the slider slightly off, by up to about half a grid step plus
    // rounding. Searching from position + tolerance also finds a start just ahead. With a
    // tolerance of 5 and a bar at 1000, positions 997 and 1004 both give 1000, while 1006 stays
    // 1006.
    const auto tolerance = (juce::int64) std::ceil (rangeSlider.getInterval() * length / 2.0 + length / (1 << 23)) + 1;
    const auto bar = bars->barIndexAt (position + tolerance);
    const auto start = bars->barStart (bar);
    return start >= 0 && std::abs (start - position) <= tolerance ? start : position;
}

void InstrumentPlayer::showRangeInFields()
{
    auto* bars = BarNavigator::getInstance();
    const auto length = getLength();
    const auto upper = rangePosition (rangeSlider.getMaxValue());
    fromField.setValue (bars->barIndexAt (rangePosition (rangeSlider.getMinValue())), false);
    // TO counts bar starts; the end of the piece is the one after the last bar.
    toField.setValue (length > 0 && upper >= length ? bars->getNumBars() : bars->barIndexAt (upper), false);
}

void InstrumentPlayer::rangeSliderMoved()
{
    publishLoop();
    showRangeInFields();

    const auto length = getLength();
    // The start is pulled back to one second before the end: at 44100 Hz, with length 441000 and
    // the end at 0.5, it becomes 0.4. The asynchronous notification runs this method again, which
    // brings the new start into FROM.
    if (isRangeTooShort() && length != 0)
        setRangeLower ((double) ((float) rangeSlider.getMaxValue() - (float) PieceSampleRate::get() / (float) length),
                       juce::sendNotificationAsync);
}

void InstrumentPlayer::fromFieldChanged()
{
    auto* bars = BarNavigator::getInstance();
    const auto length = (double) getLength();
    if (length <= 0.0)
        return;

    const int from = fromField.getValue();
    const auto lowerPosition = juce::jmax ((juce::int64) 0, bars->barStart (from));

    // FROM moved to or past TO: the end moves first (the slider would hold the start back).
    if ((double) lowerPosition >= rangeSlider.getMaxValue() * length)
    {
        // With starts 0, 100000, 200000 and 300000, TO at 1 and FROM set to 2, next is 300000: the
        // end goes there and TO becomes 3. If FROM is the last bar there is no next start, so the
        // end goes to 1.0 and TO to the bar count.
        const auto next = bars->nextBarStart (lowerPosition);
        setRangeUpper (next > 0 ? (double) next / length : 1.0);
        toField.setValue (next > 0 ? bars->barIndexAt (next) : bars->getNumBars(), false);
    }

    setRangeLower ((double) bars->barStart (from) / length, juce::dontSendNotification);

    // A range under a second is set to end at the next bar's start. The last bar has no next start
    // and keeps its range, however short.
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
    // TO equal to the bar count has no bar start and means the end of the piece.
    const auto s = barStart >= 0 ? barStart : length;

    // TO moved to or before FROM: the start moves first, to the bar before TO.
    if ((double) s <= rangeSlider.getMinValue() * (double) length)
    {
        setRangeLower ((double) juce::jmax ((juce::int64) 0, bars->barStart (to - 1)) / (double) length, juce::dontSendNotification);
        fromField.setValue (juce::jmax (0, to - 1), false);
    }

    setRangeUpper ((double) s / (double) length);

    // The start is set to the bar before TO. This is skipped when no bar starts after s, as with
    // TO on the last bar or at the end of the piece.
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
    if (! LinkedComponents::isPieceOpen())
        return;

    // The slider's enabled flag is itself the loop switch: publishLoop sends it to the engine, and
    // the loop drag tests it before calling here.
    const bool enable = ! rangeSlider.isEnabled();
    rangeSlider.setEnabled (enable);
    LinkedComponents::setAllEnabled (enable);
}

void InstrumentPlayer::resized()
{
    const int w = getWidth();
    timeLabel.setBounds (10, 0, 90, 13);
    separatorLabel.setBounds (timeLabel.getRight() - 5, 0, 20, 13);
    barLabel.setBounds (separatorLabel.getRight() - 10, 0, (int) (0.3 * w), 13);
    positionSlider.setBounds (10, 13, w - 20, 20);
    overview.setBounds (positionSlider.getBounds());
    fromField.setBounds (w - 210, 0, 110, 13);
    toField.setBounds (w - 100, 0, 90, 13);
    rangeSlider.setBounds (10, 27, w - 20, 34);
    // Between the bar number's text and the FROM field.
    const int statusLeft = barLabel.getX() + 80;
    // At width 600 the status text runs from 185 to 380. In a narrow window the difference would
    // turn negative, so the width stops at 0.
    mixStatusLabel.setBounds (statusLeft, 0, juce::jmax (0, fromField.getX() - 10 - statusLeft), 13);
}
