/*
 * Checks how a store address is normalised and which source wins: the environment variable, then
 * store.xml, then an empty string that means no store. The tests that read an address first unset
 * the variable, because a value inherited from the shell would hide the file they write.
 */
#include <gtest/gtest.h>

#include "localisation/StoreAddress.h"
#include "../support/ScopedConfigHome.h"

TEST (StoreAddress, OnlyHttpsOriginsAreAccepted)
{
    const std::pair<const char*, const char*> cases[] = {
        { "https://store.example.org", "https://store.example.org" },
        { "https://store.example.org/", "https://store.example.org" },
        { "  https://store.example.org:8443//  ", "https://store.example.org:8443" },
        { "http://store.example.org", "" },
        { "file:///etc/passwd", "" },
        { "https://", "" },
        { "https://evil.example.org/\"; rm -rf ~", "" },
        { "", "" },
    };

    for (auto [given, expected] : cases)
        EXPECT_EQ (StoreAddress::normalise (given), expected) << given;
}

TEST (StoreAddress, TheEnvironmentOverridesTheSettingsFile)
{
    ScopedConfigHome home;
    ::unsetenv (StoreAddress::environmentVariable);
    EXPECT_EQ (StoreAddress::storeBaseAddress(), "");
    EXPECT_EQ (StoreAddress::userManualAddress(), "");

    home.settings ("store.xml").create();
    home.settings ("store.xml").replaceWithText ("<STORE address=\"https://files.example.org/\"/>");
    EXPECT_EQ (StoreAddress::storeBaseAddress(), "https://files.example.org");
    EXPECT_EQ (StoreAddress::userManualAddress(), "https://files.example.org/system/documentation/Quintara%20Handbook.pdf");

    ::setenv (StoreAddress::environmentVariable, "https://env.example.org", 1);
    EXPECT_EQ (StoreAddress::storeBaseAddress(), "https://env.example.org");
    ::unsetenv (StoreAddress::environmentVariable);
}

TEST (StoreAddress, AHostileStoreFileMeansNoStore)
{
    ScopedConfigHome home;
    ::unsetenv (StoreAddress::environmentVariable);
    home.settings ("store.xml").create();

    // An entity that refers to itself, 100000 nested elements left open, and 71680 blanks after a
    // complete element. The last two hold an address that would pass alone, so an empty result
    // means the whole document was refused.
    const juce::String cases[] = {
        "<!DOCTYPE r [<!ENTITY a \"X&a;\">]><STORE address=\"https://s.example.org&a;\"/>",
        "<STORE address=\"https://s.example.org\">" + juce::String::repeatedString ("<x>", 100000) + "</STORE>",
        "<STORE address=\"https://s.example.org\"/>" + juce::String::repeatedString (" ", 70 * 1024),
    };

    for (const auto& text : cases)
    {
        home.settings ("store.xml").replaceWithText (text);
        EXPECT_EQ (StoreAddress::storeBaseAddress(), "") << text.substring (0, 60);
    }
}
