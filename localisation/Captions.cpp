/*
 * Keeps the caption table and answers lookups from it. A load replaces the whole table, and get
 * picks the text by key and then by the current language.
 */
#include "localisation/Captions.h"

#include "resources/Resources.h"

std::map<juce::String, std::map<int, juce::String>>& Captions::table()
{
    // Made on first use, so it does not depend on the order in which other statics are set up.
    static std::map<juce::String, std::map<int, juce::String>> captions;
    return captions;
}

void Captions::load()
{
    loadFromText (getResourceText ("mappingCaption_xml"));
}

void Captions::loadFromText (const juce::String& xmlText)
{
    auto& captions = table();
    // Cleared before parsing, so after a text that does not parse get returns the keys themselves.
    captions.clear();

    const auto root = juce::parseXML (xmlText);
    if (root == nullptr)
        return;

    // A key met twice keeps the texts of its last occurrence.
    for (auto* caption : root->getChildIterator())
        captions[caption->getTagName()] = { { english, caption->getStringAttribute ("en") },
                                            { french, caption->getStringAttribute ("fr") } };
}

juce::String Captions::get (const juce::String& key)
{
    auto& captions = table();
    const auto found = captions.find (key);
    if (found == captions.end())
        return key;

    return found->second[currentLanguageIndex];
}
