#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The store window's look: a dark background, light text, the table's colours and the
    text buttons of the store. Message thread. */
class LookAndFeelDownload : public juce::LookAndFeel_V4
{
public:
    LookAndFeelDownload();

    static constexpr juce::uint32 background = 0xFF2B2E33;
    static constexpr juce::uint32 band = 0xFF1E2024;
    static constexpr juce::uint32 text = 0xFFE8E8E8;
    static constexpr juce::uint32 evenRow = 0xFF33373D;
    static constexpr juce::uint32 oddRow = 0xFF2E3237;
    static constexpr juce::uint32 highlight = 0xFF4A6A8A;
    static constexpr juce::uint32 installed = 0xFF3CC46A;
    static constexpr juce::uint32 notInstalled = 0xFF7A7F87;
    static constexpr juce::uint32 progress = 0xFFD58100;
};
