#pragma once

#include <juce_core/juce_core.h>

/** Parses XML that comes from outside (piece metadata, settings, bookmarks, store
    answers). JUCE's parser recurses once per nesting level, so a file nested deeply
    enough overflows the stack; such documents are refused before parsing. None of the
    system's own formats nests more than a few levels. Any thread.
*/
class SafeXml
{
public:
    static constexpr int maxDepth = 256;

    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text);
    /** An unreadable, missing or refused file gives none. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::File& file);

    /** An upper estimate of the element nesting of a text. */
    static int nestingDepth (const juce::String& text);
};
