#include "localisation/StoreAddress.h"

#include "localisation/SettingsManager.h"

juce::String StoreAddress::normalise (const juce::String& address)
{
    auto trimmed = address.trim();
    while (trimmed.endsWithChar ('/'))
        trimmed = trimmed.dropLastCharacters (1);

    const auto host = trimmed.fromFirstOccurrenceOf ("https://", false, true);
    if (! trimmed.startsWithIgnoreCase ("https://") || host.isEmpty()
        || host.containsAnyOf (" \t\r\n\"'<>\\?#"))
        return {};

    return trimmed;
}

juce::String StoreAddress::storeBaseAddress()
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable (environmentVariable, {});
    if (fromEnvironment.isNotEmpty())
        return normalise (fromEnvironment);

    const auto file = SettingsManager::settingsFolder().getChildFile ("store.xml");
    if (file.existsAsFile())
        if (const auto xml = juce::parseXML (file))
            return normalise (xml->getStringAttribute ("address"));

    return {};
}

juce::String StoreAddress::address (const juce::String& path)
{
    const auto base = storeBaseAddress();
    return base.isEmpty() ? juce::String() : base + path;
}
