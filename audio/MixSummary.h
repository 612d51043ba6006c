#pragma once

#include <juce_core/juce_core.h>

class AudioController;
class InstrumentMapper;

/** One line that names what is soloed and what is muted in the mix tree, and the
    spotlit node, for the player strip: "Solo: BRASSES · Muted: STRINGS, Harp 1 ·
    Spotlight: HORNS"; empty when nothing is.

    A section, group or instrument is named when it and everything present below it are
    switched on, and no node above it is named; nodes without a present track are left
    out. Each list names at most maxNames nodes and counts the rest ("+3"). Captions in
    the current language. Message thread.
*/
class MixSummary
{
public:
    static juce::String describe (const InstrumentMapper&);

    static constexpr int maxNames = 4;
};
