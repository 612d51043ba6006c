#pragma once

#include <juce_events/juce_events.h>

/** The message loop driven by a test on the message thread. */
namespace MessageLoop
{
/** Runs it for ms milliseconds. */
inline void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** Runs it until done() or timeoutMs have passed; done() at the end. */
template <typename Done>
bool runUntil (Done done, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done() && juce::Time::getMillisecondCounter() < deadline)
        pump (20);
    return done();
}
} // namespace MessageLoop
