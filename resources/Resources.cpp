/*
 * Looks up embedded bytes by name and turns them into images or strings, with both converters
 * going through the same lookup.
 */
#include "resources/Resources.h"

#include "BinaryData.h"

const char* getNamedResource (const char* name, int& size)
{
    // Set first so that the early return also leaves a defined size.
    size = 0;
    if (name == nullptr || *name == 0)
        return nullptr;

    return BinaryData::getNamedResource (name, size);
}

juce::Image getResourceImage (const char* name)
{
    int size = 0;
    // ImageCache identifies the picture by its data address, which works because embedded bytes
    // stay in place for the program's lifetime.
    if (const auto* data = getNamedResource (name, size))
        return juce::ImageCache::getFromMemory (data, size);

    return {};
}

juce::String getResourceText (const char* name)
{
    int size = 0;
    if (const auto* data = getNamedResource (name, size))
        return juce::String::fromUTF8 (data, size);

    return {};
}
