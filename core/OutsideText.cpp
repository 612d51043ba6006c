#include "core/OutsideText.h"

juce::String OutsideText::fromBytes (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};
    if (size > (size_t) std::numeric_limits<int>::max() - 4)
        return {};

    // createStringFromData reads the byte after a lone byte-order mark: the copy ends in
    // zeros, so that byte is there.
    juce::MemoryBlock terminated (size + 4, true);
    terminated.copyFrom (data, 0, size);
    return juce::String::createStringFromData (terminated.getData(), (int) size);
}
