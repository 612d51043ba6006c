#pragma once

#include "audio/AudioController.h"

#include <stdexcept>

/** Puts every node of the mix tree back to its start: 0 dB, not muted, not soloed. The
    catalogue is a singleton shared by the tests of one run. */
inline void resetMixTree()
{
    for (auto* node : AudioController::allNodes())
    {
        node->setSolo (false);
        node->setMute (false);
        node->volume = 0.0;
    }
    AudioController::refreshAnySolo();
}

/** The node of the mix tree with that name ("GROUP_HORNS", "INSTRUMENT_033"). */
inline AudioController& mixNode (const juce::String& name)
{
    for (auto* n : AudioController::allNodes())
        if (n->getName() == name)
            return *n;
    throw std::runtime_error ("no node " + name.toStdString());
}
