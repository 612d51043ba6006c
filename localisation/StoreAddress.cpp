/*
 * Settles the one address that store links are built on. The environment variable is tried before
 * the file, and whichever supplies the text, normalise has the last word, so later steps see
 * either a checked origin or an empty string.
 */
#include "localisation/StoreAddress.h"

#include "core/SafeXml.h"
#include "localisation/SettingsFiles.h"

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
    // A variable that is set but refused yields an empty address; "store.xml" is not tried as a
    // second choice.
    if (fromEnvironment.isNotEmpty())
        return normalise (fromEnvironment);

    // A refused or unreadable "store.xml" means that no store is configured.
    if (const auto xml = SafeXml::read (SettingsFiles::folder().getChildFile ("store.xml"), SafeXml::Kind::settings))
        return normalise (xml.root->getStringAttribute ("address"));

    return {};
}

juce::String StoreAddress::address (const juce::String& path)
{
    const auto base = storeBaseAddress();
    return base.isEmpty() ? juce::String() : base + path;
}
