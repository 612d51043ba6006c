/*
 * Turns completed loop passes into a stepped speed and a fading node volume, and reads the text
 * forms of those settings. begin copies the settings into runSettings, so a later setSettings does
 * not disturb the run; passCompleted then counts the pass and derives volume and speed from that
 * count and the starting values, not from the previous step. The speed is handed back to the
 * caller, while the volume is written straight to the node. end clears the run, and both begin and
 * the destructor go through it.
 */
#include "audio/LoopTrainer.h"

#include "audio/InstrumentMapper.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
bool isAsciiDigit (juce::juce_wchar c) noexcept
{
    return c >= '0' && c <= '9';
}

/** Plain digits only, few enough that no reader overflows on them. */
std::optional<int> wholeNumber (const juce::String& text, int minimum, int maximum)
{
    // Nine is the limit because 999999999 still fits an int, while ten digits may not. Leading
    // zeros are accepted: "070" reads as 70.
    if (text.isEmpty() || text.length() > 9)
        return std::nullopt;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (! isAsciiDigit (*p))
            return std::nullopt;
    const auto value = text.getIntValue();
    if (value < minimum || value > maximum)
        return std::nullopt;
    return value;
}

/** The parts between colons, empty ones included ("a::b" has three). */
juce::StringArray colonParts (const juce::String& text)
{
    juce::StringArray parts;
    int start = 0;
    // In "70:100:5" the colons at 2 and 6 give "70" and "100", and the line after the loop adds
    // "5". Without a colon the whole text is the one part.
    for (;;)
    {
        const auto colon = text.indexOfChar (start, ':');
        if (colon < 0)
            break;
        parts.add (text.substring (start, colon));
        start = colon + 1;
    }
    parts.add (text.substring (start));
    return parts;
}

// Searches depth first, a parent before its children, so the first match in that order wins if a
// name occurs twice.
AudioController* findBelow (AudioController& node, const juce::String& name)
{
    if (node.getKind() == 0)
        return nullptr; // a track
    if (node.getName() == name)
        return &node;
    for (auto* child : node.getChildren())
        if (auto* found = findBelow (*child, name))
            return found;
    return nullptr;
}
} // namespace

bool LoopTrainer::Settings::operator== (const Settings& other) const
{
    // The fields of a trainer that is switched off count too, so two settings that would play
    // alike can still differ.
    return speedOn == other.speedOn && speedFrom == other.speedFrom && speedTo == other.speedTo
           && speedStep == other.speedStep && fadeOn == other.fadeOn && fadeNode == other.fadeNode
           && fadeStepDb == other.fadeStepDb;
}

LoopTrainer::~LoopTrainer()
{
    end();
}

bool LoopTrainer::setSettings (const Settings& newSettings)
{
    if (! isValid (newSettings))
        return false;
    settings = newSettings;
    return true;
}

std::optional<int> LoopTrainer::begin (AudioController* node)
{
    // Comes before the volume is read below: otherwise volumeBefore would take a half-faded value
    // for the user's own. It also ends the earlier run when both trainers are off now.
    end();
    if (! isActive())
        return std::nullopt;

    runSettings = settings;
    running = true;
    passesDone = 0;
    speedPercent = runSettings.speedFrom;

    fadeNode = runSettings.fadeOn ? node : nullptr;
    fading = false;
    if (fadeNode != nullptr)
    {
        // The var is kept so that end can write it back unchanged; the double is what applyFade
        // subtracts from.
        volumeBefore = fadeNode->volume.getValue();
        decibelsBefore = (double) volumeBefore;
        // The node's gain follows its value only for numbers up to maxDecibels (and minus
        // infinity); a node that is silent already has nothing to fade.
        fading = ! std::isnan (decibelsBefore) && decibelsBefore <= AudioController::maxDecibels
                 && decibelsBefore >= AudioController::silenceBelowDecibels;
        // A bookmark saved during the run keeps the user's own volume for the node.
        if (fading)
            fadeNode->setRecordedGain (fadeNode->getOwnGain());
    }

    if (! runSettings.speedOn)
        return std::nullopt;
    return speedPercent;
}

std::optional<int> LoopTrainer::passCompleted()
{
    if (! running)
        return std::nullopt;

    // Stops at the largest int instead of overflowing; speed and fade have reached their ends long
    // before.
    if (passesDone < std::numeric_limits<int>::max())
        ++passesDone;
    // Has to precede applyFade, which would overwrite the user's value and so hide the change.
    if (fading && nodeIsAlive() && ! volumeWritten.isVoid() && fadeNode->volume.getValue() != volumeWritten)
        letGoOfNode();
    applyFade();

    if (! runSettings.speedOn)
        return std::nullopt;

    // From 70 to 100 by 5 gives 75 after one pass and 100 after six; the seventh comes to 105, is
    // capped to 100 and returns none, as nothing changed. Downward, 100 to 70 by 8 goes 92, 84,
    // 76, 70. The product needs 64 bits because a large pass count times the step can exceed an
    // int.
    const auto from = (juce::int64) runSettings.speedFrom, to = (juce::int64) runSettings.speedTo;
    const auto travelled = (juce::int64) passesDone * runSettings.speedStep;
    const auto next = (int) (to >= from ? juce::jmin (to, from + travelled) : juce::jmax (to, from - travelled));
    if (next == speedPercent)
        return std::nullopt;
    speedPercent = next;
    return speedPercent;
}

void LoopTrainer::applyFade()
{
    if (! fading || ! nodeIsAlive())
        return;

    // Counting from the starting volume keeps rounding from adding up. From 0 dB at 6 dB a pass,
    // the third pass comes to -18; the ninth comes to -54, below the silence threshold, so
    // silentDecibels is written, and again on later passes.
    const auto lowered = decibelsBefore - (double) passesDone * (double) runSettings.fadeStepDb;
    fadeNode->volume = lowered < AudioController::silenceBelowDecibels ? silentDecibels : lowered;
    // Read back from the node, so later comparisons are with what the value really holds.
    volumeWritten = fadeNode->volume.getValue();
}

// The pass count and the speed go on. With fading false, end leaves the node's volume alone as
// well.
void LoopTrainer::letGoOfNode()
{
    if (nodeIsAlive())
        fadeNode->setRecordedGain (std::nullopt);
    fading = false;
}

void LoopTrainer::end()
{
    if (! running)
        return;
    if (fading && nodeIsAlive())
    {
        // The user's own volume comes back, unless the user set another meanwhile.
        if (volumeWritten.isVoid() || fadeNode->volume.getValue() == volumeWritten)
            fadeNode->volume = volumeBefore;
        fadeNode->setRecordedGain (std::nullopt);
    }

    // Cleared after the node is dealt with, because nodeIsAlive reads fadeNode. volumeWritten must
    // be void again, since begin does not reset it and a leftover could pass for a user's change
    // in the next run.
    running = false;
    fading = false;
    fadeNode = nullptr;
    volumeBefore = juce::var();
    volumeWritten = juce::var();
    passesDone = 0;
}

std::optional<int> LoopTrainer::getSpeedPercent() const noexcept
{
    // begin fills speedPercent even with the speed trainer off, so the switch has to be asked
    // first.
    if (! running || ! runSettings.speedOn)
        return std::nullopt;
    return speedPercent;
}

bool LoopTrainer::nodeIsAlive() const
{
    // The catalogue's nodes live as long as the process, but a node handed in by a caller
    // that has gone since is never written through.
    const auto& nodes = AudioController::allNodes();
    // The pointer is looked up by address and not followed, so the question can be asked about a
    // node that is gone.
    return fadeNode != nullptr && std::find (nodes.begin(), nodes.end(), fadeNode) != nodes.end();
}

//==============================================================================
bool LoopTrainer::isValid (const Settings& s)
{
    auto inside = [] (int value, int minimum, int maximum) { return value >= minimum && value <= maximum; };
    // Bounds are inclusive. A name kept while the fade is off must still be well formed.
    return inside (s.speedFrom, minSpeedPercent, maxSpeedPercent) && inside (s.speedTo, minSpeedPercent, maxSpeedPercent)
           && inside (s.speedStep, minSpeedStep, maxSpeedStep)
           && std::isfinite (s.fadeStepDb) && s.fadeStepDb >= minFadeStepDb && s.fadeStepDb <= maxFadeStepDb
           && (s.fadeNode.isEmpty() ? ! s.fadeOn : isValidNodeName (s.fadeNode));
}

bool LoopTrainer::isValidNodeName (const juce::String& name)
{
    if (name.isEmpty() || name.length() > maxNodeNameLength)
        return false;
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (! ((*p >= 'A' && *p <= 'Z') || isAsciiDigit (*p) || *p == '_'))
            return false;
    return true;
}

AudioController* LoopTrainer::findNode (const InstrumentMapper& catalogue, const juce::String& name)
{
    if (name.isEmpty())
        return nullptr;
    for (auto* section : catalogue.getSections())
        if (auto* found = findBelow (*section, name))
            return found;
    return nullptr;
}

std::optional<int> LoopTrainer::parseSpeedPercent (const juce::String& text)
{
    return wholeNumber (text, minSpeedPercent, maxSpeedPercent);
}

std::optional<int> LoopTrainer::parseSpeedStep (const juce::String& text)
{
    return wholeNumber (text, minSpeedStep, maxSpeedStep);
}

std::optional<float> LoopTrainer::parseFadeStepDb (const juce::String& text)
{
    // Digits, at most one point with digits on both sides; long enough for a float
    // written with 20 significant digits, short enough that nothing overflows.
    if (text.isEmpty() || text.length() > 32)
        return std::nullopt;
    int points = 0;
    juce::juce_wchar previous = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c == '.')
        {
            // previous starts as 0, which is no digit, so ".5" fails here, as "1.2.3" does at its
            // second point; "5." fails after the loop.
            if (++points > 1 || ! isAsciiDigit (previous))
                return std::nullopt;
        }
        else if (! isAsciiDigit (c))
        {
            return std::nullopt;
        }
        previous = c;
    }
    if (! isAsciiDigit (previous))
        return std::nullopt;

    // The bounds are tested after rounding to float, so "24.0000000001" becomes 24 and is
    // accepted.
    const auto value = (float) text.getDoubleValue();
    if (! std::isfinite (value) || value < minFadeStepDb || value > maxFadeStepDb)
        return std::nullopt;
    return value;
}

std::optional<LoopTrainer::Settings> LoopTrainer::parseSpeedRamp (const juce::String& text, Settings base)
{
    const auto parts = colonParts (text);
    // Empty parts count: "70:100:5:" has four and is refused.
    if (parts.size() != 3)
        return std::nullopt;
    const auto from = parseSpeedPercent (parts[0]), to = parseSpeedPercent (parts[1]);
    const auto step = parseSpeedStep (parts[2]);
    if (! from || ! to || ! step)
        return std::nullopt;

    base.speedOn = true;
    base.speedFrom = *from;
    base.speedTo = *to;
    base.speedStep = *step;
    // The three new values are within bounds by now; this catches a bad base, such as a fade
    // switched on without a name.
    if (! isValid (base))
        return std::nullopt;
    return base;
}

std::optional<LoopTrainer::Settings> LoopTrainer::parseFade (const juce::String& text, Settings base)
{
    // A valid node name holds no colon, so the split cannot cut one in two.
    const auto parts = colonParts (text);
    if (parts.size() != 2 || ! isValidNodeName (parts[0]))
        return std::nullopt;
    const auto step = parseFadeStepDb (parts[1]);
    if (! step)
        return std::nullopt;

    base.fadeOn = true;
    base.fadeNode = parts[0];
    base.fadeStepDb = *step;
    if (! isValid (base))
        return std::nullopt;
    return base;
}

// The fade stays off here. To switch both trainers on, the result of one parser is passed as base
// to the other.
std::optional<LoopTrainer::Settings> LoopTrainer::parseSpeedRamp (const juce::String& text)
{
    return parseSpeedRamp (text, Settings());
}

std::optional<LoopTrainer::Settings> LoopTrainer::parseFade (const juce::String& text)
{
    return parseFade (text, Settings());
}
