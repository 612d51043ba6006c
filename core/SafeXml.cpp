#include "core/SafeXml.h"

int SafeXml::nestingDepth (const juce::String& text)
{
    int depth = 0, deepest = 0;
    auto p = text.getCharPointer();

    for (auto c = p.getAndAdvance(); c != 0; c = p.getAndAdvance())
    {
        if (c == '<')
        {
            const auto next = *p;
            if (next == '/')
                --depth;
            else if (next != '?' && next != '!')
                deepest = juce::jmax (deepest, ++depth);
        }
        else if (c == '/' && *p == '>')
        {
            --depth;
        }
    }
    return deepest;
}

std::unique_ptr<juce::XmlElement> SafeXml::parse (const juce::String& text)
{
    if (nestingDepth (text) > maxDepth)
        return nullptr;
    return juce::parseXML (text);
}

std::unique_ptr<juce::XmlElement> SafeXml::parse (const juce::File& file)
{
    if (! file.existsAsFile())
        return nullptr;
    return parse (file.loadFileAsString());
}
