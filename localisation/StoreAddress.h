#pragma once

#include <juce_core/juce_core.h>

/** Where the online store lives: its HTTPS origin, to which every store path is appended.

    Taken from the environment variable QUINTARA_STORE_URL when it is set, otherwise from
    the "address" attribute of the root of "store.xml" in the settings folder. Only an
    https:// origin is accepted; anything else means that no store is configured, and the
    addresses built on it are empty. Any thread.
*/
class StoreAddress
{
public:
    static constexpr const char* environmentVariable = "QUINTARA_STORE_URL";

    /** The configured origin without a trailing slash, or empty. */
    static juce::String storeBaseAddress();

    /** An origin as given, checked and without its trailing slashes; empty when it is not
        an https:// address. */
    static juce::String normalise (const juce::String& address);

    /** storeBaseAddress() + path, or empty when no store is configured. */
    static juce::String address (const juce::String& path);

    static juce::String userManualAddress() { return address ("/system/documentation/Quintara%20Handbook.pdf"); }
};
