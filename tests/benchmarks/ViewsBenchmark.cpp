// Prints the cost of one frame of the views window with every instrument of the catalogue
// (157) in the piece and its level moving: the stage (152 tiles with glows and pictures)
// and the mixer (191 strips with level bars), each painted whole at 1032 x 820 with the
// software renderer, as a display without OpenGL paints them.
#include "audio/InstrumentMapper.h"
#include "views/ControllerWindowsContainer.h"
#include "views/MonitoringWindow.h"
#include "views/OrchestraWindow.h"
#include "../support/TestTrack.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace
{
void report (const char* what, std::vector<double>& milliseconds)
{
    std::sort (milliseconds.begin(), milliseconds.end());
    std::printf ("  %-6s median %.2f ms, 90th percentile %.2f ms, worst %.2f ms (%zu frames)\n", what,
                 milliseconds[milliseconds.size() / 2], milliseconds[(size_t) ((double) milliseconds.size() * 0.9)],
                 milliseconds.back(), milliseconds.size());
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto* catalogue = InstrumentMapper::getInstance();
    auto tracks = std::make_unique<TestTrackList>();
    std::vector<TestTrack*> meters;
    for (int code = 1; code <= 158; ++code)
        if (auto* node = catalogue->findInstrument (juce::String (code).paddedLeft ('0', 3)); node != nullptr && code != 75)
            meters.push_back (&tracks->attach (*node));
    catalogue->refreshPresence();

    auto* container = ControllerWindowsContainer::getInstance();
    auto* stage = OrchestraWindow::getInstance();
    auto* mixer = MonitoringWindow::getInstance();
    stage->setVisible (true);
    mixer->setVisible (true);

    constexpr int frames = 120;
    juce::Random random (1234);
    juce::Image frame (juce::Image::ARGB, stage->getWidth(), stage->getHeight(), true);
    std::vector<double> stageMs, mixerMs;

    for (int i = 0; i < frames; ++i)
    {
        // New meters, the mixer's level tick, and the value notifications delivered: every
        // tile's glow and every strip's bar has moved since the last frame.
        for (auto* meter : meters)
            meter->meter = random.nextFloat() * 0.8f;
        for (auto* section : catalogue->getSections())
            section->computeLevel();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        for (auto [view, times] : { std::pair { (juce::Component*) stage, &stageMs }, std::pair { (juce::Component*) mixer, &mixerMs } })
        {
            const auto start = std::chrono::steady_clock::now();
            {
                juce::Graphics g (frame);
                view->paintEntireComponent (g, true);
            }
            times->push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
        }
    }

    std::printf ("One frame of the views window, %zu instruments present, %d tiles, software renderer:\n", meters.size(),
                 stage->getTiles().size());
    report ("stage", stageMs);
    report ("mixer", mixerMs);

    ControllerWindowsContainer::deleteInstance();
    (void) container;
    tracks.reset();
    InstrumentMapper::deleteInstance();
    return 0;
}
