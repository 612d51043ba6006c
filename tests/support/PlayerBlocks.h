#pragma once

#include "transport/InstrumentPlayer.h"

/** Drives the player singleton as a device and a message loop would, for tests of what
    sits on top of it (bookmarks, the last session). */
namespace PlayerBlocks
{
/** Renders that many blocks of 512 samples. */
inline void render (int blocks)
{
    juce::AudioBuffer<float> block (2, 512);
    for (int i = 0; i < blocks; ++i)
        InstrumentPlayer::getInstance()->renderBlock (juce::AudioSourceChannelInfo (&block, 0, 512));
}

/** Delivers the range slider's asynchronous notifications and whatever else is queued. */
inline void pump()
{
    for (int i = 0; i < 5; ++i)
    {
        InstrumentPlayer::getInstance()->getRangeSlider().dispatchPendingMessages();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
}
} // namespace PlayerBlocks
