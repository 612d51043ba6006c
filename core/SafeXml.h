#pragma once

#include <juce_core/juce_core.h>

/** The one way XML from outside is read: piece metadata, bookmarks and bookmark lists,
    the settings files, "store.xml" and the store's catalogue. Every such text comes from
    packages, other users or the network, so it is checked before JUCE's parser sees it:

    - a file larger than its kind allows is not read at all;
    - any markup declaration ("<!DOCTYPE", "<!ENTITY", ...) is refused: JUCE expands
      entities without limit, and none of the system's formats has a DTD;
    - every '&' must be one of the five predefined references or a character reference,
      so the parser never skips text while it looks for the end of an entity;
    - the element nesting is measured by a small tokenizer that follows JUCE's parser
      (quoted attribute values, comments, processing instructions and CDATA are skipped
      as the parser skips them) and must stay within maxDepth, because the parser
      recurses once per level;
    - a processing instruction is accepted only outside the root element: inside one,
      followed by text, it sends the parser round in a loop that never ends.

    The tokenizer refuses any tag it cannot follow exactly, so what it accepts the parser
    reads with the same boundaries. A refused or unparsable text gives a Result without a
    root and with the reason; callers treat it as an unreadable file. Any thread.
*/
class SafeXml
{
public:
    /** What is read; each kind has its own size limit (maxBytes). */
    enum class Kind
    {
        metadata,   // "QuinMeta.qntb"
        settings,   // "settings.xml", "appDatas.xml", "store.xml"
        bookmark,   // a bookmark file
        list,       // lists of pieces or bookmarks kept by the system
        catalogue   // the store's catalogue
    };

    struct Result
    {
        std::unique_ptr<juce::XmlElement> root;
        /** Why there is no root; empty when there is one. */
        juce::String failure;

        explicit operator bool() const noexcept { return root != nullptr; }
    };

    static constexpr int maxDepth = 64;
    static size_t maxBytes (Kind kind) noexcept;

    /** Reads a regular file of at most maxBytes (kind) and parses it. */
    static Result read (const juce::File& file, Kind kind);

    /** Parses bytes as a file holds them (UTF-8, or UTF-16 with a byte-order mark). */
    static Result parse (const void* data, size_t size, Kind kind);
    static Result parse (const juce::String& text, Kind kind);

    /** Why JUCE's parser must not be given the text, or empty when it may. */
    static juce::String refusal (const juce::String& text);

    /** The element nesting the parser would reach, or -1 when the text is refused. */
    static int nestingDepth (const juce::String& text);
};
