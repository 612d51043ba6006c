#pragma once

#include "audio/AudioController.h"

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
