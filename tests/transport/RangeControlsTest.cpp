/*
 * Drives the loop controls of the shared player, a slider with two thumbs and the FROM and TO
 * fields, over a generated piece of eight seconds. LoopWorld writes the piece with the bar starts
 * a test asks for and opens it. The test then moves a control, types or sends a key, and pumps
 * messages so that the change reaches the other controls before slider and fields are compared.
 * The playback tests render blocks by hand and watch the position jump back. The player outlives
 * each test, and with it the state of the loop.
 */
#include <gtest/gtest.h>

#include "localisation/CommandTable.h"

#include <functional>

#include "audio/InstrumentMapper.h"
#include "pieces/GlobalPieceLoader.h"
#include "pieces/LibraryPaths.h"
#include "transport/BarNavigator.h"
#include "audio/PieceSampleRate.h"
#include "transport/InstrumentPlayer.h"
#include "../support/GeneratedPiece.h"
#include "../support/ScopedHome.h"

namespace
{
// Bar starts in seconds times this give click samples; the WAV file and the player use the same
// rate, so one second is 44100 samples throughout.
constexpr int rate = 44100;

// A piece of 8 s whose bars start at the given seconds, open in the player.
struct LoopWorld
{
    // Destroyed only after the destructor's body has run, so the piece is closed while its home
    // still exists.
    ScopedHome home;
    InstrumentPlayer* player;

    explicit LoopWorld (std::initializer_list<double> barSeconds)
    {
        PieceSampleRate::set (rate);
        InstrumentMapper::getInstance();
        player = InstrumentPlayer::getInstance();
        // The playback tests pull blocks in a tight loop with no sound device setting the pace, so
        // the engine is switched over before it is prepared.
        player->getEngine().setOfflineRendering (true);
        player->prepare (512, rate);
        // The loader needs the engine before openPiece below, which fills the player that the
        // tests look at.
        GlobalPieceLoader::getInstance()->setEngine (&player->getEngine());
        player->setBounds (0, 0, 990, 60);

        const PieceId id { false, "Test", "Test_Bars_Piece" };
        const auto folder = LibraryPaths::pieceFolder (id);
        folder.getChildFile ("Audio Files").createDirectory();
        // 8 * 44100 = 352800 frames. The 8.0 in seconds() stands for this length, so the two have
        // to change together.
        GeneratedPiece::writeWav (folder.getChildFile ("Audio Files/001_a.wav"), 8 * rate, GeneratedPiece::constant (0.1f), 2, 16, rate);

        juce::String clicks;
        // Clicks are numbered from 1, while the fields' values count bars from 0: the bar with
        // value 2 is the click with index 3.
        int index = 1;
        for (double s : barSeconds)
            clicks << "<click sample=\"" << (juce::int64) (s * rate) << "\" index=\"" << index++ << "\"/>";
        folder.getChildFile ("QuinMeta.qntb").replaceWithText ("<PIECE_DATA><GLOBAL/><BARS>" + clicks + "</BARS></PIECE_DATA>");
        GlobalPieceLoader::getInstance()->openPiece (id);
    }

    ~LoopWorld() { GlobalPieceLoader::getInstance()->closePiece(); }

    // One change can set off another, from field to slider and back to the other field, so a
    // single dispatch is not enough. Each round delivers what is pending and then runs the message
    // loop for 5 ms; the default of ten rounds gives about 50 ms.
    void pump (int times = 10)
    {
        for (int i = 0; i < times; ++i)
        {
            player->getFromField().dispatchPendingMessages();
            player->getToField().dispatchPendingMessages();
            player->getRangeSlider().dispatchPendingMessages();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
    }

    // Slider values are shares of the whole piece, 0 to 1: 0.625 is 5 s.
    double seconds (double proportion) const { return proportion * 8.0; }
};

juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> position, juce::Point<float> downAt, int clicks = 1)
{
    // The place of the press is passed apart from the present position, so one call can stand for
    // a drag: position y 15 with downAt y 50 is 35 px upwards. Both points are relative to the
    // component itself.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, juce::Time::getCurrentTime(), downAt, juce::Time::getCurrentTime(), clicks, false);
}
} // namespace


namespace
{
/** A key pressed and released, as the player window hands it to the command table. */
bool pressKey (const juce::KeyPress& key, juce::Component* origin)
{
    auto* commands = CommandTable::getInstance();
    // The result is that of the press alone; the release that follows completes the stroke and
    // does not alter it.
    const bool taken = commands->keyPressed (key, origin);
    commands->keyStateChanged (false, origin);
    return taken;
}
} // namespace

TEST (RangeControls, FieldsFollowTheSliderAndShortRangesWidenToOneBar)
{
    LoopWorld w { 0.0, 2.0, 4.0, 6.0 };
    auto& slider = w.player->getRangeSlider();
    auto& from = w.player->getFromField();
    auto& to = w.player->getToField();
    EXPECT_TRUE (from.isVisible());
    // With four bars FROM can hold 0 to 3, a bar to start on, and TO 1 to 4, where 4 has no bar
    // start and means the end of the piece.
    EXPECT_EQ (from.getMaximum(), 3);
    EXPECT_EQ (to.getMinimum(), 1);
    EXPECT_EQ (to.getMaximum(), 4);

    // The upper thumb dragged to 5 s: TO shows bar index 2, the thumb stays where it was put.
    slider.setMaxValue (5.0 / 8.0, juce::sendNotificationSync);
    // 5 s lies inside bar 2, which runs from 4 s to 6 s, so the field rounds down to a bar while
    // the slider keeps the exact place.
    EXPECT_EQ (to.getValue(), 2);
    EXPECT_DOUBLE_EQ (slider.getMaxValue(), 5.0 / 8.0);

    // TO set to 2 with its field puts the upper value at the start of bar 2 (4 s).
    to.setValue (2, true);
    w.pump();
    EXPECT_NEAR (w.seconds (slider.getMaxValue()), 4.0, 1.0e-4);

    // FROM set to 2 makes the range empty: the upper value moves to bar 3 and TO follows.
    from.setValue (2, true);
    w.pump();
    EXPECT_NEAR (w.seconds (slider.getMinValue()), 4.0, 1.0e-4);
    EXPECT_NEAR (w.seconds (slider.getMaxValue()), 6.0, 1.0e-4);
    EXPECT_EQ (to.getValue(), 3);
}

// A loop under a second is widened to one bar, but here a bar is itself only half a second, so the
// widened loop is still too short. Slider and fields must not go on correcting each other for
// ever.
TEST (RangeControls, BarsShorterThanASecondSettleOnOneBar)
{
    LoopWorld w { 0.0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0 };
    auto& from = w.player->getFromField();
    auto& to = w.player->getToField();

    int notifications = 0;
    struct Counter : juce::ChangeListener
    {
        int& count;
        explicit Counter (int& c) : count (c) {}
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    } counter (notifications);
    from.addChangeListener (&counter);
    to.addChangeListener (&counter);

    // FROM 2 with TO 3 leaves half a second: widened to one bar, which it already is.
    to.setValue (3, true);
    // TO has to settle before FROM is set, so that FROM 2 is measured against 3 and not against an
    // earlier end.
    w.pump (20);
    from.setValue (2, true);
    w.pump (20);
    EXPECT_EQ (from.getValue(), 2);
    EXPECT_EQ (to.getValue(), 3);

    // TO 2 empties the range: FROM moves to 1, which confirms TO 2, and the exchange stops.
    notifications = 0;
    to.setValue (2, true);
    w.pump (20);
    EXPECT_EQ (from.getValue(), 1);
    EXPECT_EQ (to.getValue(), 2);
    // Pumping again must add no notification, which shows that the exchange has ended and not
    // merely slowed down. The limit of 6 then bounds how long it took.
    const int settled = notifications;
    w.pump (20);
    EXPECT_EQ (notifications, settled);
    EXPECT_LT (notifications, 6);

    // The fields belong to the player and live on, while the counter is a local: left registered,
    // it would be called after its end.
    from.removeChangeListener (&counter);
    to.removeChangeListener (&counter);
}

TEST (RangeControls, PressesCountOnlyNearAThumbAndTheTop)
{
    LoopWorld w { 0.0, 2.0, 4.0, 6.0 };
    auto& slider = w.player->getRangeSlider();
    slider.setSize (800, 34);
    slider.setMinAndMaxValues (0.25, 0.75, juce::dontSendNotification);

    // At a width of 800 the values 0.25 and 0.75 put the thumbs at x 200 and 600. A press 19 px
    // from a thumb counts (219, 581) and one 20 px away does not (220). In height, y 15 still
    // counts and y 16 no longer does.
    const std::tuple<int, int, bool> cases[] = {
        { 200, 5, true }, { 219, 5, true }, { 220, 5, false }, { 600, 10, true }, { 581, 15, true },
        { 400, 5, false }, { 200, 16, false }, { 200, 30, false },
    };
    for (auto [x, y, accepted] : cases)
        EXPECT_EQ (slider.acceptsPressAt (x, y), accepted) << x << "," << y;
}

TEST (RangeControls, DraggingAFieldAndDoubleClicks)
{
    LoopWorld w { 0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0 };
    auto& from = w.player->getFromField();
    auto& to = w.player->getToField();
    auto& slider = w.player->getRangeSlider();
    EXPECT_FALSE (slider.isEnabled());

    // Double-clicking TO while the loop is off opens the box for a bar number; the one
    // typed switches the loop on: slider and both fields.
    to.mouseDoubleClick (mouseAt (to, { 5, 5 }, { 5, 5 }, 2));
    ASSERT_TRUE (to.isTyping());
    EXPECT_FALSE (slider.isEnabled());
    to.getEntry().setText ("5", juce::dontSendNotification);
    // True applies the typed number, as Return would; the box closes either way.
    to.finishTyping (true);
    EXPECT_FALSE (to.isTyping());
    EXPECT_TRUE (slider.isEnabled());
    EXPECT_TRUE (from.isEnabled());
    EXPECT_TRUE (to.isEnabled());

    from.setValue (1, false);
    from.mouseDown (mouseAt (from, { 10, 50 }, { 10, 50 }));
    // 35 px above the press raises the value by three bars, from 1 to 4.
    from.mouseDrag (mouseAt (from, { 10, 15 }, { 10, 50 }));
    EXPECT_EQ (from.getValue(), 4);
    // 150 px below the press would lead far under zero; the value stops at 0, the first bar.
    from.mouseDrag (mouseAt (from, { 10, 200 }, { 10, 50 }));
    EXPECT_EQ (from.getValue(), 0);

    // L switches the loop off again; with no piece open, double clicks and L do nothing.
    EXPECT_TRUE (pressKey (juce::KeyPress ('l'), nullptr));
    EXPECT_FALSE (slider.isEnabled());
    // The destructor of LoopWorld closes the piece a second time, so closePiece must bear being
    // called with nothing open.
    GlobalPieceLoader::getInstance()->closePiece();
    slider.mouseDoubleClick (mouseAt (slider, { 5, 5 }, { 5, 5 }, 2));
    EXPECT_FALSE (slider.isEnabled());
    // False means that the key was not taken, not just that it had no effect.
    EXPECT_FALSE (pressKey (juce::KeyPress ('l'), nullptr));
}

// The fields name the bars the loop covers, first and last, and take the bar numbers
// typed into them.
TEST (RangeControls, BarNumbersTypedIntoTheFieldsSetTheLoop)
{
    LoopWorld w { 0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0 };
    auto& from = w.player->getFromField();
    auto& to = w.player->getToField();
    auto& slider = w.player->getRangeSlider();
    slider.setMinAndMaxValues (0.0, 1.0, juce::sendNotificationSync);
    w.pump();
    auto type = [&] (NumberDraggable& field, const char* text, bool apply) {
        field.startTyping();
        field.getEntry().setText (text, juce::dontSendNotification);
        // With apply false the text is dropped, which is how the table below plays Escape.
        field.finishTyping (apply);
        w.pump();
    };

    struct Step
    {
        const char* what;
        std::function<void()> act;
        // Bars last one second here, so FROM n starts the loop at n - 1 seconds and TO n ends it
        // at n seconds.
        double lowerSeconds, upperSeconds;
        const char* fromText;
        // The texts count bars from 1. A FROM value of 2 reads 003, but a TO value of 5, the bar
        // before which the loop stops, reads 005, since that is also the number of the last bar
        // covered.
        const char* toText;
    };
    // Each step starts from the range the one before it left, so the order matters. 99 is held to
    // the last bar. FROM 8 meets TO 8 and leaves that one bar, 7 s to 8 s; TO 2 then lies before
    // FROM, which moves back to the same bar, 1 s to 2 s. Empty text changes nothing.
    const Step steps[] = {
        { "TO 5", [&] { type (to, "5", true); }, 0.0, 5.0, "001", "005" },
        { "FROM 3", [&] { type (from, "3", true); }, 2.0, 5.0, "003", "005" },
        { "FROM typed, then Escape", [&] { type (from, "1", false); }, 2.0, 5.0, "003", "005" },
        { "TO the last bar", [&] { type (to, "8", true); }, 2.0, 8.0, "003", "008" },
        { "TO past the last bar", [&] { type (to, "99", true); }, 2.0, 8.0, "003", "008" },
        { "FROM past TO", [&] { type (from, "8", true); }, 7.0, 8.0, "008", "008" },
        { "TO before FROM", [&] { type (to, "2", true); }, 1.0, 2.0, "002", "002" },
        { "nothing typed", [&] { type (from, "", true); }, 1.0, 2.0, "002", "002" },
    };
    for (const auto& step : steps)
    {
        step.act();
        EXPECT_NEAR (w.seconds (slider.getMinValue()), step.lowerSeconds, 1.0e-4) << step.what;
        EXPECT_NEAR (w.seconds (slider.getMaxValue()), step.upperSeconds, 1.0e-4) << step.what;
        EXPECT_EQ (from.getValueText(), step.fromText) << step.what;
        EXPECT_EQ (to.getValueText(), step.toText) << step.what;
        EXPECT_TRUE (slider.isEnabled()) << step.what;
    }
    // Typing switched the loop on, and the player keeps that beyond this test, so it is switched
    // off again.
    w.player->toggleLoop();
}

TEST (RangeControls, AltShiftArrowsMoveTheRangeByABar)
{
    LoopWorld w { 0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0 };
    auto& from = w.player->getFromField();
    auto& to = w.player->getToField();
    to.setValue (4, true);
    w.pump();
    from.setValue (2, true);
    w.pump();
    ASSERT_EQ (from.getValue(), 2);
    ASSERT_EQ (to.getValue(), 4);

    // Both ends move together and the length stays: bars 2 to 4 become 3 to 5.
    const juce::KeyPress later (juce::KeyPress::rightKey, juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier, 0);
    EXPECT_TRUE (pressKey (later, nullptr));
    w.pump();
    EXPECT_EQ (from.getValue(), 3);
    EXPECT_EQ (to.getValue(), 5);
    EXPECT_NEAR (w.seconds (w.player->getRangeSlider().getMinValue()), 3.0, 1.0e-4);
    EXPECT_NEAR (w.seconds (w.player->getRangeSlider().getMaxValue()), 5.0, 1.0e-4);

    // Their own keys: Shift+Left lowers FROM, Alt+Right raises TO.
    EXPECT_TRUE (pressKey (juce::KeyPress (juce::KeyPress::leftKey, juce::ModifierKeys::shiftModifier, 0), nullptr));
    // Read without a pump: the field has its new value by the time the key press returns.
    EXPECT_EQ (from.getValue(), 2);
    // Without a modifier the arrow is not taken as a loop key.
    EXPECT_FALSE (pressKey (juce::KeyPress (juce::KeyPress::leftKey), nullptr));
    EXPECT_TRUE (pressKey (juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::altModifier, 0), nullptr));
    EXPECT_EQ (to.getValue(), 6);
}

TEST (RangeControls, TheLoopHoldsDuringPlayback)
{
    LoopWorld w { 0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0 };
    auto& from = w.player->getFromField();
    auto& to = w.player->getToField();
    to.setValue (4, true);
    w.pump();
    from.setValue (2, true);
    w.pump();
    w.player->toggleLoop();
    ASSERT_TRUE (w.player->getRangeSlider().isEnabled());

    w.player->play();
    juce::AudioBuffer<float> block (2, 512);
    juce::int64 highest = 0;
    int jumps = 0;
    auto previous = w.player->getPosition();
    // 2000 blocks of 512 samples are about 23 s. At 2 s a turn, that leaves room for the 8 jumps
    // asked for below even if playback starts at the beginning of the piece.
    for (int i = 0; i < 2000; ++i)
    {
        w.player->renderBlock (juce::AudioSourceChannelInfo (&block, 0, 512));
        const auto position = w.player->getPosition();
        // The first 101 blocks, about 1.2 s, are not judged, so a jump made as playback starts is
        // not taken for a turn of the loop.
        if (i > 100)
        {
            highest = std::max (highest, position);
            if (position < previous)
            {
                ++jumps;
                EXPECT_NEAR ((double) position, 2.0 * rate, 4.0);
            }
        }
        previous = position;
    }
    EXPECT_GE (jumps, 8);
    // The position is read once a block and may run a little past the loop's end at 4 s: five
    // blocks, 2560 samples, are allowed.
    EXPECT_LE (highest, 4 * rate + 5 * 512);
}

TEST (RangeControls, TheFieldsShowTheLoopThatPlays)
{
    LoopWorld w { 0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0 };
    auto& slider = w.player->getRangeSlider();
    auto& from = w.player->getFromField();
    auto& to = w.player->getToField();

    // The whole piece: TO is the end, the number of bars.
    slider.setMinAndMaxValues (0.0, 1.0, juce::sendNotificationSync);
    w.pump();
    EXPECT_EQ (from.getValue(), 0);
    EXPECT_EQ (to.getValue(), 8);

    struct Step
    {
        const char* what;
        std::function<void()> act;
    };
    // The steps build on each other. "FROM past TO" and "TO before FROM" are the ones where the
    // field set crosses the other, which then has to move too.
    const Step steps[] = {
        { "TO 4", [&] { to.setValue (4, true); } },
        { "FROM 2", [&] { from.setValue (2, true); } },
        { "FROM past TO", [&] { from.setValue (6, true); } },
        { "TO before FROM", [&] { to.setValue (3, true); } },
        { "both a bar later", [&] { pressKey (juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier, 0), nullptr); } },
        { "FROM to the last bar", [&] { from.setValue (7, true); } },
        { "TO to the end", [&] { to.setValue (8, true); } },
    };

    for (const auto& step : steps)
    {
        step.act();
        w.pump();
        // The slider is what plays: FROM starts it, TO ends it (the end of the piece when TO
        // is the number of bars), and it is at least a bar long.
        EXPECT_NEAR (w.seconds (slider.getMinValue()), (double) from.getValue(), 1.0e-4) << step.what;
        // With one bar a second, a bar's index is also its start in seconds, so field values and
        // slider can be compared directly.
        EXPECT_NEAR (w.seconds (slider.getMaxValue()), (double) to.getValue(), 1.0e-4) << step.what;
        // TO is the bar before which the loop stops, so equal values would mean an empty loop.
        EXPECT_LT (from.getValue(), to.getValue()) << step.what;
    }
}

// Bookmarks keep the range in single precision and the slider rounds it to its grid: a
// loop that began on a bar must still begin on that bar, in the fields and in what plays.
TEST (RangeControls, ARecalledLoopCoversTheBarsItWasSavedWith)
{
    // Uneven starts, so that their shares of the length are not round numbers that survive single
    // precision by luck.
    LoopWorld w { 0.0, 0.61237, 1.3, 2.0001, 2.77777, 3.33331, 4.1, 4.99993, 5.55557, 6.3, 7.12345 };
    auto& slider = w.player->getRangeSlider();
    auto& from = w.player->getFromField();
    auto& to = w.player->getToField();
    auto* bars = BarNavigator::getInstance();
    const int numBars = bars->getNumBars();
    const auto length = (double) w.player->getLength();
    ASSERT_EQ (numBars, 11);

    auto recall = [&] (double lower, double upper) {
        // The lower value is set twice because the slider does not let it pass the upper one.
        // Going from a loop that ends at 2 s to one that starts at 4.1 s, the first call stops at
        // 2 s; once the upper value has moved, the third call puts the lower one in place. The
        // casts to float repeat the loss of precision of a bookmark.
        slider.setMinValue ((double) (float) lower, juce::sendNotificationAsync, false);
        slider.setMaxValue ((double) (float) upper, juce::sendNotificationAsync, false);
        slider.setMinValue ((double) (float) lower, juce::sendNotificationAsync, false);
        w.pump();
    };
    auto& engine = w.player->getEngine();
    int recalled = 0;
    for (int first = 0; first < numBars; ++first)
        for (int end = first + 1; end <= numBars; ++end)
        {
            const auto lowerStart = bars->barStart (first);
            // The last bar has no following bar to end at, so the length of the piece stands in.
            // The limit below is 48510 samples, 1.1 s, a little over the second at which widening
            // starts.
            const auto upperStart = end < numBars ? bars->barStart (end) : (juce::int64) length;
            // The player widens a loop shorter than a second: no bookmark holds one.
            if (upperStart - lowerStart < rate + rate / 10)
                continue;
            ++recalled;
            recall ((double) lowerStart / length, (double) upperStart / length);
            EXPECT_EQ (from.getValue(), first) << first << "-" << end;
            EXPECT_EQ (to.getValue(), end) << first << "-" << end;
            // The cast cuts off and does not round: a bound even slightly under the bar's start
            // would give the sample before it, which belongs to the previous bar.
            EXPECT_EQ ((juce::int64) (engine.getLoopLower() * length), lowerStart) << first << "-" << end;
            EXPECT_EQ ((juce::int64) (engine.getLoopUpper() * length), upperStart) << first << "-" << end;
        }

    // Eleven bars give 66 pairs. The 11 loops of a single bar are all under 1.1 s and skipped,
    // which leaves 55; the check makes sure that the loops above were really tried.
    EXPECT_GT (recalled, 40);

    // Playing: every turn of the loop starts on the first bar's first sample.
    recall ((double) bars->barStart (4) / length, (double) bars->barStart (6) / length);
    // toggleLoop flips the state, so it is called only if the loop is off.
    if (! slider.isEnabled())
        w.player->toggleLoop();
    w.player->play();
    juce::AudioBuffer<float> block (2, 512);
    int jumps = 0;
    auto previous = w.player->getPosition();
    for (int i = 0; i < 1200; ++i)
    {
        w.player->renderBlock (juce::AudioSourceChannelInfo (&block, 0, 512));
        const auto position = w.player->getPosition();
        if (position < previous)
        {
            ++jumps;
            // No tolerance here: one sample early would already be bar 3.
            EXPECT_EQ (position, bars->barStart (4));
            EXPECT_EQ (bars->barIndexAt (position), 4);
        }
        previous = position;
    }
    EXPECT_GE (jumps, 2);
    // Leaves the shared player paused and its loop off.
    w.player->pause();
    w.player->toggleLoop();
}

TEST (RangeControls, ALoopToTheEndGoesRoundDuringPlayback)
{
    LoopWorld w { 0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0 };
    w.player->getRangeSlider().setMinAndMaxValues (0.0, 1.0, juce::sendNotificationSync);
    w.player->getFromField().setValue (6, true);
    w.pump();
    if (! w.player->getRangeSlider().isEnabled())
        w.player->toggleLoop();
    ASSERT_TRUE (w.player->getRangeSlider().isEnabled());
    ASSERT_EQ (w.player->getToField().getValue(), 8);

    w.player->play();
    juce::AudioBuffer<float> block (2, 512);
    int jumps = 0;
    auto previous = w.player->getPosition();
    // 1500 blocks are about 17 s: up to 8 s for reaching the end the first time, then 2 s a turn,
    // enough for three jumps.
    for (int i = 0; i < 1500; ++i)
    {
        w.player->renderBlock (juce::AudioSourceChannelInfo (&block, 0, 512));
        const auto position = w.player->getPosition();
        if (position < previous && i > 50)
        {
            ++jumps;
            // The loop's end is also the end of the piece, where the position has to go back to 6
            // s.
            EXPECT_NEAR ((double) position, 6.0 * rate, 4.0);
        }
        previous = position;
    }
    EXPECT_GE (jumps, 3);
    // Reaching the last sample must not pause the player while the loop is on.
    EXPECT_FALSE (w.player->isPaused());
}

TEST (RangeControls, SnapshotOfThePlayerStrip)
{
    LoopWorld w { 0.0, 2.0, 4.0, 6.0 };
    auto* player = w.player;
    player->getToField().setValue (3, true);
    w.pump();
    player->getFromField().setValue (1, true);
    w.pump();
    player->toggleLoop();
    // Makes the timer's update by hand, so that the strip is current when its picture is taken.
    player->updateFromTimer();

    const auto snapshot = player->createComponentSnapshot (player->getLocalBounds());
    const auto folder = juce::File (QUINTARA_SOURCE_DIR).getChildFile ("build/test-artifacts");
    folder.createDirectory();
    const auto file = folder.getChildFile ("player-strip.png");
    // A FileOutputStream on an existing file writes on from its end, so an older picture has to go
    // first.
    file.deleteFile();
    {
        // The stream lives in a block of its own: its end flushes and closes the file before the
        // size is read.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (snapshot, out));
    }
    EXPECT_GT (file.getSize(), 1000);
    EXPECT_EQ (player->getBarText(), "mes. 001");
    // Bars 2 and 3: TO names the bar the loop ends with.
    EXPECT_EQ (player->getFromField().getValueText(), "002");
    EXPECT_EQ (player->getToField().getValueText(), "003");
}
