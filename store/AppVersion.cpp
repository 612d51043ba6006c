/*
 * Compares dotted version texts as lists of numbers and splits a server answer into a version and
 * a download page. Parsing checks the address but not whether the version is numeric or newer;
 * that comparison is a separate call.
 */
#include "store/AppVersion.h"

#include "core/DecimalText.h"

namespace
{
juce::Array<juce::int64> numbers (const juce::String& version)
{
    juce::Array<juce::int64> parts;
    if (version.isEmpty())
        return parts;
    // Negative parts are raised to 0, so they compare like missing ones.
    for (const auto& part : juce::StringArray::fromTokens (version, ".", {}))
        parts.add (juce::jmax ((juce::int64) 0, DecimalText::toInt64 (part)));
    return parts;
}
} // namespace

bool AppVersion::isNewerVersion (const juce::String& candidate, const juce::String& currentVersion)
{
    const auto a = numbers (candidate);
    const auto b = numbers (currentVersion);
    if (a.isEmpty())
        return false;

    for (int i = 0; i < juce::jmax (a.size(), b.size()); ++i)
    {
        const auto x = i < a.size() ? a[i] : 0;
        const auto y = i < b.size() ? b[i] : 0;
        // The first difference decides: "1.10" beats "1.9" because 10 > 9, although it sorts lower
        // as text.
        if (x != y)
            return x > y;
    }
    return false;
}

std::optional<AppVersion::Announcement> AppVersion::parseAnswer (const juce::String& answer)
{
    juce::StringArray pieces;
    pieces.addTokens (answer, " ", {});
    // Two blanks in a row produce an empty middle piece, so such an answer has three pieces and is
    // rejected.
    if (pieces.size() != 2)
        return std::nullopt;

    Announcement announcement { pieces[0], pieces[1].removeCharacters ("\n") };
    const auto& page = announcement.downloadPage;
    const auto host = page.fromFirstOccurrenceOf ("https://", false, true).upToFirstOccurrenceOf ("/", false, false);
    if (announcement.version.isEmpty() || ! page.startsWithIgnoreCase ("https://") || host.isEmpty()
        || page.containsAnyOf (" \t\"'<>\\") || page.length() > 2000)
        return std::nullopt;
    return announcement;
}
