#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The application's version and the server's answer about the latest one. Any thread. */
class AppVersion
{
public:
    static constexpr const char* current = "1.1.3";

    /** Whether candidate names a later version than current: the dot-separated parts are
        compared as numbers from the left, a missing part counting as 0 ("2.0" is newer than
        "1.1.3", "1.0.0.0" is not, "1.1.3.1" is). A part is the decimal number it starts
        with. An empty candidate is never newer. */
    static bool isNewerVersion (const juce::String& candidate, const juce::String& current);

    struct Announcement
    {
        juce::String version, downloadPage;
    };

    /** The answer "VERSION ADDRESS": exactly two pieces between single blanks, line feeds
        removed from the address, which must be an https address. */
    static std::optional<Announcement> parseAnswer (const juce::String& answer);
};
