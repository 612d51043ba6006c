/*
 * Checks the bar map, which loads bars from XML children with sample and index attributes, answers
 * queries about positions and writes the XML back. Each test builds its own navigator. Bar indices
 * count from 0 in list order and are distinct from the bar numbers stored with them. Change
 * messages arrive asynchronously, so the listener test runs the message loop before it reads its
 * counter.
 */
#include <gtest/gtest.h>

#include "transport/BarNavigator.h"
#include "audio/PieceSampleRate.h"

namespace
{
std::unique_ptr<juce::XmlElement> barsXml (std::initializer_list<std::pair<juce::int64, int>> bars, const char* tag = "click")
{
    auto element = std::make_unique<juce::XmlElement> ("BARS");
    for (auto [start, number] : bars)
    {
        auto* child = element->createNewChildElement (tag);
        // The start goes in as text because setAttribute has no 64-bit integer overload.
        child->setAttribute ("sample", juce::String (start));
        child->setAttribute ("index", number);
    }
    return element;
}

struct ChangeCounter : juce::ChangeListener
{
    int count = 0;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
};
} // namespace

TEST (BarNavigator, PositionsToBarsAndBack)
{
    BarNavigator bars;
    const auto xml = barsXml ({ { 0, 1 }, { 88200, 2 }, { 176400, 3 } });
    bars.loadBars (xml.get());
    ASSERT_EQ (bars.getNumBars(), 3);

    // A bar lasts up to the sample before the next start: 88199 is still index 0, 88200 is index
    // 1. A position before the first bar also gives index 0.
    const std::pair<juce::int64, int> indices[] = { { 0, 0 }, { 88199, 0 }, { 88200, 1 }, { 1000000000, 2 }, { -5, 0 } };
    for (auto [position, index] : indices)
        EXPECT_EQ (bars.barIndexAt (position), index) << position;

    // The search looks one sample ahead: 88199 counts as already on 88200, so the answer is
    // 176400.
    const std::pair<juce::int64, juce::int64> next[] = { { 88198, 88200 }, { 88199, 176400 }, { 176400, -1 }, { -10, 0 } };
    for (auto [position, start] : next)
        EXPECT_EQ (bars.nextBarStart (position), start) << position;

    // At this rate 0.7 s is 30870 samples: 100000 lies 11800 past 88200, so the step goes to 0,
    // while 130000 lies 41800 past it and returns to 88200.
    PieceSampleRate::set (44100);
    EXPECT_EQ (bars.previousBarStart (100000), 0);
    EXPECT_EQ (bars.previousBarStart (130000), 88200);
    EXPECT_EQ (bars.previousBarStart (88200), 0);

    // An index past the end gives the last bar's number, whereas barStart answers -1 for it.
    EXPECT_EQ (bars.barNumberAt (3), 3);
    EXPECT_EQ (bars.barNumberAt (-1), -1);
    EXPECT_EQ (bars.barStart (3), -1);
    EXPECT_EQ (bars.barStart (1), 88200);
    EXPECT_EQ (bars.barNumberAtPosition (100000), 2);
}

TEST (BarNavigator, EmptyMapsAnswerMinusOne)
{
    BarNavigator bars;
    EXPECT_EQ (bars.barIndexAt (0), -1);
    EXPECT_EQ (bars.barNumberAtPosition (0), -1);
    EXPECT_EQ (bars.previousBarStart (0), -1);
    EXPECT_EQ (bars.nextBarStart (0), -1);
    EXPECT_EQ (bars.barNumberAt (0), -1);
    EXPECT_EQ (bars.createBarsXml()->getNumChildElements(), 0);
}

TEST (BarNavigator, LoadingReadsEveryChildAndOnlyBarsAreAnnounced)
{
    BarNavigator bars;
    ChangeCounter listener;
    bars.addChangeListener (&listener);

    const auto odd = barsXml ({ { 0, 7 }, { 100, 7 }, { 50, 9 }, { 200, 10 } }, "bar");
    bars.loadBars (odd.get());
    EXPECT_EQ (bars.getNumBars(), 4);
    // Bars out of order are scanned as they are: 120 is not before 100 nor before 50.
    EXPECT_EQ (bars.barIndexAt (120), 2);
    // The scan stops at 100, the first start beyond 60, and does not reach the later 50.
    EXPECT_EQ (bars.barIndexAt (60), 0);

    const auto text = juce::parseXML ("<BARS><click sample=\"abc\"/><click index=\"4\" sample=\"-3\"/></BARS>");
    bars.loadBars (text.get());
    // Unreadable sample text and a missing index both load as 0; the negative start is kept.
    EXPECT_EQ (bars.barStart (0), 0);
    EXPECT_EQ (bars.barNumberAt (0), 0);
    EXPECT_EQ (bars.barStart (1), -3);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    // The two loads may be merged into one message, hence at least one.
    EXPECT_GE (listener.count, 1);

    listener.count = 0;
    bars.loadBars (nullptr);
    const auto empty = barsXml ({});
    bars.loadBars (empty.get());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (bars.getNumBars(), 0);
    EXPECT_EQ (listener.count, 0);
    bars.removeChangeListener (&listener);
}

TEST (BarNavigator, BarsXmlRoundTrips)
{
    BarNavigator bars;
    const auto xml = barsXml ({ { 0, 0 }, { 22050, 1 }, { 2000000000, 452 } });
    bars.loadBars (xml.get());
    const auto written = bars.createBarsXml();
    EXPECT_EQ (written->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<BARS><click sample=\"0\" index=\"0\"/><click sample=\"22050\" index=\"1\"/>"
               "<click sample=\"2000000000\" index=\"452\"/></BARS>");
}
