#pragma once

#include <juce_core/juce_core.h>

/** Bytes from outside (a server's answer, a file of a piece or a setting) as
    a juce::String. JUCE's strings trust their UTF-8: one made from bytes that are not
    valid UTF-8 miscounts its characters, and copies of it then write past their buffers.
    So the bytes are checked first, more strictly than JUCE does when it reads a file:

    - a UTF-16 byte-order mark: decoded as UTF-16 (a lone surrogate becomes U+FFFD);
    - well-formed UTF-8 (StrictUtf8), with or without its byte-order mark: taken as it is;
    - anything else, overlong forms and encoded surrogates included: read as Windows-1252,
      one character per byte.

    The text ends at the first zero byte. Any thread.
*/
class OutsideText
{
public:
    static juce::String fromBytes (const void* data, size_t size);
    static juce::String fromBytes (const juce::MemoryBlock& data) { return fromBytes (data.getData(), data.getSize()); }
};
