/*
 * Drives a LoopTrainer by hand, without audio: a test gives it settings, calls begin with a
 * catalogue node or null, then passCompleted once for each imagined pass of the loop, then end.
 * The two trainers answer in different places: the speed comes back from begin and passCompleted,
 * while the fade shows in the volume of the node. A run works with the settings it began with, so
 * setSettings has to come before begin. The tests put a node they moved back to 0 dB once they are
 * done with it.
 */
#include <gtest/gtest.h>

#include "audio/InstrumentMapper.h"
#include "audio/LoopTrainer.h"

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace
{
// Checks nothing itself: some callers pass a speed of 66 or a step of 0 on purpose, to see the
// trainer refuse it. The fade fields keep their defaults, so the fade stays off.
LoopTrainer::Settings speedRamp (int from, int to, int step)
{
    LoopTrainer::Settings s;
    s.speedOn = true;
    s.speedFrom = from;
    s.speedTo = to;
    s.speedStep = step;
    return s;
}

// The speed fields keep their defaults. These have to be within bounds, because the trainer checks
// them even while the speed trainer is off.
LoopTrainer::Settings fade (const juce::String& node, float stepDb)
{
    LoopTrainer::Settings s;
    s.fadeOn = true;
    s.fadeNode = node;
    s.fadeStepDb = stepDb;
    return s;
}

/** Every volume value of the catalogue in decibels, in tree order (compared exactly,
    minus infinity included, which juce::var's own comparison does not do). */
std::vector<double> volumes (const InstrumentMapper& catalogue)
{
    std::vector<double> all;
    // A std::function and not a plain lambda, because the walk calls itself by name.
    std::function<void (const AudioController&)> walk = [&] (const AudioController& node) {
        // The parent goes in before its children, so two lists taken from the same catalogue line
        // up entry by entry and can be compared whole.
        all.push_back ((double) node.volume.getValue());
        for (auto* child : node.getChildren())
            walk (*child);
    };
    for (auto* section : catalogue.getSections())
        walk (*section);
    return all;
}

// The gain a node should report, worked out apart from the node: -6 dB gives 10^(-0.3), about
// 0.501. The comparison is strict, so a volume exactly at the limit still sounds.
float gainForDecibels (double decibels)
{
    return decibels < AudioController::silenceBelowDecibels ? 0.0f : std::pow (10.0f, (float) decibels / 20.0f);
}
} // namespace

TEST (LoopTrainer, TheSpeedStepsTowardItsTargetAndStaysThere)
{
    struct Case
    {
        const char* description;
        int from, to, step;
        // The first entry is the speed once pass 1 is complete, so it is the speed of pass 2. The
        // starting speed is not listed.
        std::vector<int> speedAfterEachPass;
    };
    // The step is positive in both directions; which way to go follows from the two ends. A step
    // that would pass the target is cut to it: 98 + 7 = 105 becomes 100, and 85 - 15 = 70 becomes
    // 80.
    const Case cases[] = {
        { "up", 70, 100, 5, { 75, 80, 85, 90, 95, 100, 100, 100 } },
        { "down", 120, 90, 10, { 110, 100, 90, 90 } },
        { "up, the last step overshoots", 70, 100, 7, { 77, 84, 91, 98, 100, 100 } },
        { "down, the last step overshoots", 100, 80, 15, { 85, 80, 80 } },
        { "the whole knob in one step", 67, 133, 66, { 133, 133 } },
        { "the whole knob down in one step", 133, 67, 66, { 67, 67 } },
        { "already at the target", 90, 90, 5, { 90, 90, 90 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        LoopTrainer trainer;
        // An assert, because refused settings leave the trainer with its former ones and the
        // numbers below would then mean nothing.
        ASSERT_TRUE (trainer.setSettings (speedRamp (c.from, c.to, c.step)));
        // Pass 0 stands for "no run"; the passes of a run count from 1.
        EXPECT_EQ (trainer.getPass(), 0);

        // Null will do for the node, since the fade is off. The starting speed is handed out even
        // when it already equals the target, as in the 90 to 90 row.
        EXPECT_EQ (trainer.begin (nullptr), std::optional<int> (c.from));
        EXPECT_TRUE (trainer.isRunning());
        EXPECT_EQ (trainer.getPass(), 1);
        EXPECT_EQ (trainer.getSpeedPercent(), std::optional<int> (c.from));

        // Starts at the opening speed because begin has already handed that out. In the first row
        // 70 to 75 must return 75, while the seventh completion, 100 to 100, must return nothing.
        int previous = c.from;
        for (size_t i = 0; i < c.speedAfterEachPass.size(); ++i)
        {
            const auto expected = c.speedAfterEachPass[i];
            // Only a change is handed out, so the knob and the stretcher are not asked again.
            const auto apply = trainer.passCompleted();
            EXPECT_EQ (apply, expected != previous ? std::optional<int> (expected) : std::nullopt) << "pass " << i + 1;
            EXPECT_EQ (trainer.getSpeedPercent(), std::optional<int> (expected)) << "pass " << i + 1;
            // At i = 0 one pass is complete and the second has begun, hence i + 2.
            EXPECT_EQ (trainer.getPass(), (int) i + 2);
            previous = expected;
        }

        // The end clears the run but not the settings, which is why the begin further down needs
        // no new setSettings.
        trainer.end();
        EXPECT_FALSE (trainer.isRunning());
        EXPECT_EQ (trainer.getPass(), 0);
        EXPECT_EQ (trainer.getSpeedPercent(), std::nullopt);
        EXPECT_EQ (trainer.passCompleted(), std::nullopt); // nothing runs after the end

        // A new run starts from the beginning again.
        EXPECT_EQ (trainer.begin (nullptr), std::optional<int> (c.from));
        EXPECT_EQ (trainer.getPass(), 1);
    }

    // The knob counts from normal speed, so 85 percent is 85 - 100 = -15. The two limits lie
    // evenly on either side of it, at -33 and +33.
    EXPECT_EQ (LoopTrainer::toKnobPercent (85), -15);
    EXPECT_EQ (LoopTrainer::toKnobPercent (LoopTrainer::minSpeedPercent), -33);
    EXPECT_EQ (LoopTrainer::toKnobPercent (LoopTrainer::maxSpeedPercent), 33);
}

TEST (LoopTrainer, TheFadeLowersItsNodeUntilSilentAndTheEndRestoresIt)
{
    constexpr auto minusInfinity = -std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* node;
        // In decibels, and set on the node before begin, so this is the value the end has to bring
        // back.
        double start;
        float stepDb;
        std::vector<double> decibelsAfterEachPass;
    };
    // A step that lands below the -47.5 limit writes -50 and stays there: -42 - 6 = -48 becomes
    // -50, and so does -47 - 4.5 = -51.5, which lies below -50 itself. The start of 0.1 has no
    // exact binary form, which puts the exact comparison after the end to the test.
    const Case cases[] = {
        { "GROUP_HORNS", 0.0, 6.0f, { -6.0, -12.0, -18.0, -24.0, -30.0, -36.0, -42.0, -50.0, -50.0 } }, // -48 is silent
        { "SECTION_STRINGS", 0.1, 24.0f, { 0.1 - 24.0, -50.0, -50.0 } },
        { "INSTRUMENT_033", 10.0, 1.5f, { 8.5, 7.0, 5.5, 4.0 } },
        { "GROUP_HORNS", -46.5, 1.0f, { -47.5, -50.0 } }, // -47.5 itself still sounds
        { "INSTRUMENT_001", -47.0, 4.5f, { -50.0, -50.0 } },
        { "GROUP_HORNS", -60.0, 6.0f, { -60.0, -60.0 } },                // silent already: left alone
        { "GROUP_HORNS", minusInfinity, 6.0f, { minusInfinity, minusInfinity } },
    };

    // One catalogue serves all the rows, and some rows fade the same node, so a row must not leave
    // its volume behind.
    InstrumentMapper catalogue;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.node) + " from " + juce::String (c.start));
        auto* node = LoopTrainer::findNode (catalogue, c.node);
        ASSERT_NE (node, nullptr);
        ASSERT_EQ (node->getName(), c.node);
        // Has to come before begin, which takes the volume it finds as the one to restore.
        node->volume = c.start;
        const auto startGain = node->getOwnGain();
        EXPECT_FLOAT_EQ (startGain, gainForDecibels (c.start));

        // Every other node keeps its volume.
        auto others = volumes (catalogue);

        LoopTrainer trainer;
        ASSERT_TRUE (trainer.setSettings (fade (c.node, c.stepDb)));
        EXPECT_EQ (trainer.begin (node), std::nullopt); // the speed trainer is off
        EXPECT_EQ (trainer.getSpeedPercent(), std::nullopt);
        EXPECT_EQ ((double) node->volume.getValue(), c.start); // the first pass plays as it was

        // What a bookmark records of the mix during the run: the user's own volume.
        const auto stateBefore = node->createStateXml()->toString();
        for (size_t i = 0; i < c.decibelsAfterEachPass.size(); ++i)
        {
            const auto expected = c.decibelsAfterEachPass[i];
            // Nothing is returned even though the volume moves: the return value speaks for the
            // speed trainer alone, and the fade writes to the node directly.
            EXPECT_EQ (trainer.passCompleted(), std::nullopt);
            // The faded values come from repeated subtraction, so they may differ in the last
            // bits; the restored value below may not.
            EXPECT_DOUBLE_EQ ((double) node->volume.getValue(), expected) << "pass " << i + 1;
            EXPECT_FLOAT_EQ (node->getOwnGain(), gainForDecibels (expected)) << "pass " << i + 1;
            // The node's volume has changed by now but its saved state has not. Otherwise a
            // bookmark made in the middle of a run would store the faded volume as the user's own.
            EXPECT_EQ (node->createStateXml()->toString(), stateBefore) << "pass " << i + 1;
        }
        EXPECT_EQ (trainer.getPass(), (int) c.decibelsAfterEachPass.size() + 1);

        // Ends the run after the fade has reached silence in most rows, so the start cannot be
        // worked out from the current volume: it has to have been remembered.
        trainer.end();
        EXPECT_EQ (node->createStateXml()->toString(), stateBefore);
        EXPECT_EQ ((double) node->volume.getValue(), c.start); // exactly, not within a rounding
        EXPECT_EQ (node->getOwnGain(), startGain);
        // The list was taken after the start volume was set, so it covers the faded node as well
        // as the rest of the tree.
        EXPECT_EQ (volumes (catalogue), others);
        // Done after the end, which would otherwise write the row's start volume over it.
        node->volume = 0.0;
    }
}

TEST (LoopTrainer, BothTrainersRunTogetherAndAnEarlyEndStillRestores)
{
    // Declared before the trainers and so destroyed after them: a trainer that goes away during a
    // run still writes to its node.
    InstrumentMapper catalogue;
    auto* horns = LoopTrainer::findNode (catalogue, "GROUP_HORNS");
    ASSERT_NE (horns, nullptr);
    // A start other than 0 dB, so that a restore to the default would not pass for a restore to
    // the remembered value.
    horns->volume = -3.0;

    auto settings = speedRamp (80, 95, 5);
    settings.fadeOn = true;
    settings.fadeNode = "GROUP_HORNS";
    settings.fadeStepDb = 10.0f;

    struct Case
    {
        // Counts completed passes; 0 means the end comes while the first pass is still playing.
        int passesBeforeTheEnd;
        int speedAtTheEnd;
        double decibelsAtTheEnd;
    };
    // After three passes the speed is 80 + 3 * 5 = 95 and the volume -3 - 3 * 10 = -33. The fifth
    // would reach -53, which is silent and becomes -50, while the speed has been waiting at 95
    // since the third.
    const Case cases[] = { { 0, 80, -3.0 }, { 1, 85, -13.0 }, { 3, 95, -33.0 }, { 6, 95, -50.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.passesBeforeTheEnd);
        LoopTrainer trainer;
        ASSERT_TRUE (trainer.setSettings (settings));
        // The horns stand at -3 dB again for each row only because the row before ended its run.
        EXPECT_EQ (trainer.begin (horns), std::optional<int> (80));
        for (int i = 0; i < c.passesBeforeTheEnd; ++i)
            trainer.passCompleted();
        EXPECT_EQ (trainer.getSpeedPercent(), std::optional<int> (c.speedAtTheEnd));
        EXPECT_DOUBLE_EQ ((double) horns->volume.getValue(), c.decibelsAtTheEnd);
        trainer.end();
        EXPECT_EQ ((double) horns->volume.getValue(), -3.0);
    }

    // Beginning again while a run is under way restores the node before it is remembered,
    // so the second run does not take the faded volume for the node's own.
    LoopTrainer trainer;
    ASSERT_TRUE (trainer.setSettings (settings));
    trainer.begin (horns);
    trainer.passCompleted();
    trainer.passCompleted();
    // Two passes have brought the horns to -23 dB, and no end was called in between.
    EXPECT_EQ (trainer.begin (horns), std::optional<int> (80));
    EXPECT_EQ ((double) horns->volume.getValue(), -3.0);
    trainer.passCompleted();
    // Had the second begin remembered -23 as the node's own volume, this pass would give -33.
    EXPECT_DOUBLE_EQ ((double) horns->volume.getValue(), -13.0);

    // A trainer that goes away during a run leaves the node as it found it.
    {
        LoopTrainer shortLived;
        shortLived.setSettings (settings);
        // The first trainer has to let go before the other begins. It holds the horns at -13 dB,
        // and the second would otherwise take that for their own volume.
        trainer.end();
        shortLived.begin (horns);
        shortLived.passCompleted();
        EXPECT_DOUBLE_EQ ((double) horns->volume.getValue(), -13.0);
    }
    // No end was called on the second trainer; leaving its scope brought the volume back from -13.
    EXPECT_EQ ((double) horns->volume.getValue(), -3.0);
    horns->volume = 0.0;
}

// The user moves the faded part during the run (the mixer, a bookmark): the fade lets go of
// it, and the end leaves the user's value; a bookmark saved then records that value too.
TEST (LoopTrainer, AVolumeTheUserSetsDuringTheRunIsKept)
{
    InstrumentMapper catalogue;
    auto* horns = LoopTrainer::findNode (catalogue, "GROUP_HORNS");
    ASSERT_NE (horns, nullptr);
    horns->volume = -3.0;

    LoopTrainer trainer;
    ASSERT_TRUE (trainer.setSettings (fade ("GROUP_HORNS", 6.0f)));
    trainer.begin (horns);
    trainer.passCompleted();
    // -3 - 6 = -9, the last value the fade itself wrote before the user steps in.
    EXPECT_DOUBLE_EQ ((double) horns->volume.getValue(), -9.0);

    // From here the volume is not the one the fade wrote. A fade that went on regardless would
    // give -16 counted from this value, or -15 counted from its own.
    horns->volume = -10.0;
    trainer.passCompleted();
    EXPECT_DOUBLE_EQ ((double) horns->volume.getValue(), -10.0);
    // The saved state holds a linear gain and not decibels: -10 dB is about 0.316. The tolerance
    // leaves room for the rounding between the two.
    EXPECT_NEAR (horns->createStateXml()->getDoubleAttribute ("volume"), std::pow (10.0, -10.0 / 20.0), 1.0e-6);
    // The end must not bring back -3 either, since the fade gave up the node at the pass before.
    trainer.end();
    EXPECT_DOUBLE_EQ ((double) horns->volume.getValue(), -10.0);
    horns->volume = 0.0;
}

TEST (LoopTrainer, ANodeTheCatalogueDoesNotHaveLeavesTheMixAlone)
{
    InstrumentMapper catalogue;
    struct Case
    {
        const char* name;
        bool found;
    };
    // Names are compared exactly: case counts, and an empty name gives null, not the first node
    // that comes along.
    const Case cases[] = {
        { "SECTION_STRINGS", true }, { "GROUP_HORNS", true }, { "INSTRUMENT_033", true },
        { "GROUP_NOSUCH", false },   { "INSTRUMENT_075", false }, { "group_horns", false },
        { "", false },               { "NO_NAME", false },        { "INSTRUMENT_999", false },
    };
    for (const auto& c : cases)
    {
        auto* node = LoopTrainer::findNode (catalogue, c.name);
        EXPECT_EQ (node != nullptr, c.found) << c.name;
        if (node != nullptr)
            EXPECT_EQ (node->getName(), c.name);
    }

    // The speed still runs when the fade has no node; no volume anywhere moves.
    auto settings = speedRamp (70, 80, 5);
    // The name is well formed, so the settings are accepted. Whether a node bears it comes out
    // only in findNode.
    settings.fadeOn = true;
    settings.fadeNode = "GROUP_NOSUCH";
    LoopTrainer trainer;
    ASSERT_TRUE (trainer.setSettings (settings));
    const auto before = volumes (catalogue);
    // The null from the lookup goes straight into begin, which has to accept it even with the fade
    // on.
    EXPECT_EQ (trainer.begin (LoopTrainer::findNode (catalogue, settings.fadeNode)), std::optional<int> (70));
    EXPECT_EQ (trainer.passCompleted(), std::optional<int> (75));
    EXPECT_EQ (trainer.passCompleted(), std::optional<int> (80));
    EXPECT_EQ (volumes (catalogue), before);
    trainer.end();
    EXPECT_EQ (volumes (catalogue), before);

    // A fade handed a node while it is switched off does not touch it.
    auto* horns = LoopTrainer::findNode (catalogue, "GROUP_HORNS");
    // These settings replace the ones with the fade on, so the real node passed to begin below
    // must be ignored.
    ASSERT_TRUE (trainer.setSettings (speedRamp (70, 80, 5)));
    trainer.begin (horns);
    trainer.passCompleted();
    EXPECT_EQ (volumes (catalogue), before);
}

TEST (LoopTrainer, SettingsOutOfBoundsAreRefusedAndARunKeepsItsOwn)
{
    struct Case
    {
        const char* description;
        LoopTrainer::Settings settings;
        bool valid;
    };
    // Builds settings from the defaults by applying one change, so that a row can state just what
    // differs and the table can stay const.
    auto with = [] (auto change) {
        LoopTrainer::Settings s;
        change (s);
        return s;
    };
    // The bounds include their ends: speeds from 67 to 133, speed steps from 1 to 66, fade steps
    // from 1 to 24 dB, and names up to maxNodeNameLength. A NaN compares false with both ends of a
    // range, so a check that merely looks for "too small" or "too large" would let it through.
    const Case cases[] = {
        { "the defaults", {}, true },
        { "both on", with ([] (auto& s) { s = speedRamp (133, 67, 66); s.fadeOn = true; s.fadeNode = "GROUP_HORNS"; s.fadeStepDb = 24.0f; }), true },
        { "fade off with a name", with ([] (auto& s) { s.fadeNode = "GROUP_HORNS"; s.fadeStepDb = 1.0f; }), true },
        { "from below the knob", speedRamp (66, 100, 5), false },
        { "to above the knob", speedRamp (70, 134, 5), false },
        { "a step of nothing", speedRamp (70, 100, 0), false },
        { "a step beyond the knob", speedRamp (70, 100, 67), false },
        { "a negative step", speedRamp (100, 70, -5), false },
        { "bounds are checked while off too", with ([] (auto& s) { s.speedFrom = 1000; }), false },
        { "a fade without a node", fade ("", 6.0f), false },
        { "a fade step too small", fade ("GROUP_HORNS", 0.99f), false },
        { "a fade step too large", fade ("GROUP_HORNS", 24.01f), false },
        { "a fade step not a number", fade ("GROUP_HORNS", std::numeric_limits<float>::quiet_NaN()), false },
        { "an endless fade step", fade ("GROUP_HORNS", std::numeric_limits<float>::infinity()), false },
        { "a lower-case name", fade ("group_horns", 6.0f), false },
        { "a name with a control character", fade (juce::String ("GROUP_HORNS") + juce::String::charToString (1), 6.0f), false },
        { "a name too long", fade (juce::String::repeatedString ("A", LoopTrainer::maxNodeNameLength + 1), 6.0f), false },
        { "the longest name", fade (juce::String::repeatedString ("A", LoopTrainer::maxNodeNameLength), 6.0f), true },
    };

    // Known settings to start from, so that a refusal can be seen to leave them in place.
    const auto good = speedRamp (70, 100, 5);
    for (const auto& c : cases)
    {
        EXPECT_EQ (LoopTrainer::isValid (c.settings), c.valid) << c.description;
        LoopTrainer trainer;
        ASSERT_TRUE (trainer.setSettings (good));
        EXPECT_EQ (trainer.setSettings (c.settings), c.valid) << c.description;
        // The whole struct is compared, so a refused change may not leave some of its fields
        // behind.
        EXPECT_TRUE (trainer.getSettings() == (c.valid ? c.settings : good)) << c.description;
    }

    // New settings during a run count from the next begin.
    LoopTrainer trainer;
    ASSERT_TRUE (trainer.setSettings (good));
    trainer.begin (nullptr);
    ASSERT_TRUE (trainer.setSettings (speedRamp (100, 80, 10)));
    // 75 is 70 + 5, a step of the ramp the run began with. The new one is first heard of at the
    // begin below, which starts at 100 without an end in between.
    EXPECT_EQ (trainer.passCompleted(), std::optional<int> (75));
    EXPECT_EQ (trainer.begin (nullptr), std::optional<int> (100));
    EXPECT_EQ (trainer.passCompleted(), std::optional<int> (90));

    // Neither trainer on: nothing runs.
    ASSERT_TRUE (trainer.setSettings ({}));
    // A run is still under way at this point, so isActive answers for the settings and isRunning
    // for the run. The begin that follows ends the old run and starts none.
    EXPECT_FALSE (trainer.isActive());
    EXPECT_EQ (trainer.begin (nullptr), std::nullopt);
    EXPECT_FALSE (trainer.isRunning());
    EXPECT_EQ (trainer.getPass(), 0);
    EXPECT_EQ (trainer.passCompleted(), std::nullopt);
}

TEST (LoopTrainer, CommandLineFormsAreReadStrictly)
{
    struct RampCase
    {
        const char* text;
        // In the order from, to, step; empty for a text that must be refused.
        std::optional<std::array<int, 3>> expected;
    };
    // Three groups of plain digits with two colons, and nothing else. Leading zeros are read as
    // decimal, so 070 is 70. The forms 7e1, 0x46 and 70.0 would all come to 70 in a lenient reader
    // and pass the bounds, so their refusal shows that the spelling itself is checked.
    const RampCase ramps[] = {
        { "70:100:5", std::array { 70, 100, 5 } },
        { "120:80:10", std::array { 120, 80, 10 } },
        { "67:133:66", std::array { 67, 133, 66 } },
        { "100:100:1", std::array { 100, 100, 1 } },
        { "070:100:05", std::array { 70, 100, 5 } },
        { "", std::nullopt },
        { "70", std::nullopt },
        { "70:100", std::nullopt },
        { "70:100:5:", std::nullopt },
        { ":70:100:5", std::nullopt },
        { "70::100:5", std::nullopt },
        { "70:100:5:1", std::nullopt },
        { "66:100:5", std::nullopt },
        { "70:134:5", std::nullopt },
        { "70:100:0", std::nullopt },
        { "70:100:67", std::nullopt },
        { "-70:100:5", std::nullopt },
        { "+70:100:5", std::nullopt },
        { " 70:100:5", std::nullopt },
        { "70:100:5 ", std::nullopt },
        { "70.0:100:5", std::nullopt },
        { "7e1:100:5", std::nullopt },
        { "0x46:100:5", std::nullopt },
        { "70;100;5", std::nullopt },
        { "4294967366:100:5", std::nullopt },   // 70 once wrapped through 32 bits
        { "99999999999999999999:100:5", std::nullopt },
        { "nan:100:5", std::nullopt },
        { "\xef\xbc\x97\xef\xbc\x90:100:5", std::nullopt }, // full-width digits
    };
    // The fade is on and differs from the defaults, so a parser that began from fresh settings
    // would be noticed.
    LoopTrainer::Settings base = fade ("GROUP_HORNS", 4.5f);
    for (const auto& c : ramps)
    {
        const auto read = LoopTrainer::parseSpeedRamp (juce::String::fromUTF8 (c.text), base);
        // An assert, because the lines below read both optionals.
        ASSERT_EQ (read.has_value(), c.expected.has_value()) << c.text;
        if (! read)
            continue;
        EXPECT_TRUE (read->speedOn) << c.text;
        EXPECT_EQ (read->speedFrom, (*c.expected)[0]) << c.text;
        EXPECT_EQ (read->speedTo, (*c.expected)[1]) << c.text;
        EXPECT_EQ (read->speedStep, (*c.expected)[2]) << c.text;
        // What the base held of the fade is kept.
        EXPECT_TRUE (read->fadeOn && read->fadeNode == "GROUP_HORNS" && read->fadeStepDb == 4.5f) << c.text;
    }

    struct FadeCase
    {
        const char* text;
        // Null marks a text that must be refused; the step beside it is then not looked at.
        const char* node;
        float stepDb;
    };
    // The table below keeps bare pointers into these strings, so they are named variables that
    // live as long as it does.
    const auto longName = std::string (LoopTrainer::maxNodeNameLength, 'A');
    const auto tooLongName = std::string (LoopTrainer::maxNodeNameLength + 1, 'A') + ":6";
    const auto longestName = longName + ":6";
    // 6.300000190734863281 is the float nearest to 6.3 written out, so a step printed in full
    // reads back as the same float. The limits 1 and 24 are accepted, and 0.5 and 24.5 are not.
    const FadeCase fades[] = {
        { "SECTION_STRINGS:6", "SECTION_STRINGS", 6.0f },
        { "GROUP_HORNS:4.5", "GROUP_HORNS", 4.5f },
        { "INSTRUMENT_033:24", "INSTRUMENT_033", 24.0f },
        { "INSTRUMENT_033:1", "INSTRUMENT_033", 1.0f },
        { "GROUP_HORNS:6.300000190734863281", "GROUP_HORNS", 6.3f },
        { longestName.c_str(), longName.c_str(), 6.0f },
        { "SECTION_STRINGS", nullptr, 0 },
        { "SECTION_STRINGS:", nullptr, 0 },
        { ":6", nullptr, 0 },
        { "SECTION_STRINGS:6:7", nullptr, 0 },
        { "section_strings:6", nullptr, 0 },
        { "SECTION STRINGS:6", nullptr, 0 },
        { "SECTION_STRINGS\t:6", nullptr, 0 },
        { "SECTION_STRINGS\x7f:6", nullptr, 0 },
        { "SECTION_\xc3\x89:6", nullptr, 0 },
        { tooLongName.c_str(), nullptr, 0 },
        { "SECTION_STRINGS:0.5", nullptr, 0 },
        { "SECTION_STRINGS:24.5", nullptr, 0 },
        { "SECTION_STRINGS:-6", nullptr, 0 },
        { "SECTION_STRINGS:+6", nullptr, 0 },
        { "SECTION_STRINGS:nan", nullptr, 0 },
        { "SECTION_STRINGS:inf", nullptr, 0 },
        { "SECTION_STRINGS:6e0", nullptr, 0 },
        { "SECTION_STRINGS:6.", nullptr, 0 },
        { "SECTION_STRINGS:.5", nullptr, 0 },
        { "SECTION_STRINGS:6..5", nullptr, 0 },
        { "SECTION_STRINGS:6.5.1", nullptr, 0 },
        { "SECTION_STRINGS: 6", nullptr, 0 },
        { "SECTION_STRINGS:6dB", nullptr, 0 },
        { "SECTION_STRINGS:1000000000000000000000000000000000000000", nullptr, 0 },
        { "SECTION_STRINGS:6.0000000000000000000000000000000000001", nullptr, 0 }, // longer than any float's text
    };
    // Now the other way round: the base holds a ramp, and reading a fade must carry it over.
    base = speedRamp (120, 80, 10);
    for (const auto& c : fades)
    {
        const auto read = LoopTrainer::parseFade (juce::String::fromUTF8 (c.text), base);
        ASSERT_EQ (read.has_value(), c.node != nullptr) << c.text;
        if (! read)
            continue;
        EXPECT_TRUE (read->fadeOn) << c.text;
        EXPECT_EQ (read->fadeNode, c.node) << c.text;
        // Compared exactly, without a tolerance, so the text has to give the nearest float.
        EXPECT_EQ (read->fadeStepDb, c.stepDb) << c.text;
        EXPECT_TRUE (read->speedOn && read->speedFrom == 120 && read->speedTo == 80 && read->speedStep == 10) << c.text;
    }

    // A base that is itself out of bounds gives nothing, whatever the text.
    EXPECT_FALSE (LoopTrainer::parseSpeedRamp ("70:100:5", fade ("", 6.0f)).has_value());
    // The step of 0 lies in the half that parseFade does not write, so it is noticed only if the
    // finished settings are checked as a whole.
    EXPECT_FALSE (LoopTrainer::parseFade ("GROUP_HORNS:6", speedRamp (70, 100, 0)).has_value());
}
