/*
 * Holds the bar list of a piece and answers where bars start and which bar contains a position.
 * loadBars fills the list from XML, createBarsXml writes it back in the same form, and the lookups
 * scan it from the front. barNumberAtPosition and previousBarStart build on barIndexAt, and check
 * for an empty list first because they use its result as an index.
 */
#include "transport/BarNavigator.h"

#include "core/DecimalText.h"
#include "audio/PieceSampleRate.h"

BarNavigator* BarNavigator::instance = nullptr;

BarNavigator::~BarNavigator()
{
    if (instance == this)
        instance = nullptr;
}

BarNavigator* BarNavigator::getInstance()
{
    if (instance == nullptr)
        instance = new BarNavigator();
    return instance;
}

void BarNavigator::deleteInstance()
{
    // The destructor clears the pointer, so a later getInstance builds a new navigator with no
    // bars.
    delete instance;
}

void BarNavigator::loadBars (const juce::XmlElement* barsElement)
{
    bars.clear();
    if (barsElement == nullptr)
        return;

    for (auto* click : barsElement->getChildIterator())
    {
        // Limited to about eight years of samples, so that no arithmetic on a position of
        // a hostile file can overflow.
        const auto sample = juce::jlimit (-maxBarPosition, maxBarPosition, DecimalText::toInt64 (click->getStringAttribute ("sample")));
        bars.push_back ({ sample, DecimalText::toInt (click->getStringAttribute ("index")) });
    }

    if (! bars.empty())
        sendChangeMessage();
}

std::unique_ptr<juce::XmlElement> BarNavigator::createBarsXml() const
{
    auto element = std::make_unique<juce::XmlElement> ("BARS");
    for (const auto& bar : bars)
    {
        auto* click = element->createNewChildElement ("click");
        click->setAttribute ("sample", juce::String (bar.start));
        click->setAttribute ("index", bar.number);
    }
    return element;
}

int BarNavigator::barNumberAt (int index) const noexcept
{
    if (index < 0 || bars.empty())
        return -1;
    return bars[(size_t) juce::jmin (index, (int) bars.size() - 1)].number;
}

int BarNavigator::barIndexOfNumber (int number) const noexcept
{
    for (size_t i = 0; i < bars.size(); ++i)
        if (bars[i].number >= number)
            return (int) i;
    return (int) bars.size() - 1;
}

juce::int64 BarNavigator::barStart (int index) const noexcept
{
    if (index < 0 || index >= (int) bars.size())
        return -1;
    return bars[(size_t) index].start;
}

// A position before the first bar still gives 0, since the scan starts at the second entry; an
// empty list gives -1. With starts 0 and 88200, position 88199 gives 0 and 88200 gives 1.
int BarNavigator::barIndexAt (juce::int64 position) const noexcept
{
    for (size_t i = 1; i < bars.size(); ++i)
        if (position < bars[i].start)
            return (int) i - 1;
    return (int) bars.size() - 1;
}

int BarNavigator::barNumberAtPosition (juce::int64 position) const noexcept
{
    if (bars.empty())
        return -1;
    return bars[(size_t) barIndexAt (position)].number;
}

juce::int64 BarNavigator::previousBarStart (juce::int64 position) const noexcept
{
    if (bars.empty())
        return -1;
    // At 44100 Hz this looks back about 30870 samples: just after a bar's start it reaches the bar
    // before, deeper in it stays in the same bar.
    const auto earlier = (juce::int64) ((double) position - previousBarBacktrackSeconds * (double) PieceSampleRate::get());
    return bars[(size_t) barIndexAt (earlier)].start;
}

juce::int64 BarNavigator::nextBarStart (juce::int64 position) const noexcept
{
    for (const auto& bar : bars)
        if (bar.start > position + 1)
            return bar.start;
    return -1;
}
