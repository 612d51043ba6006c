/*
 * Writes good and bad texts into one settings file and checks what the reader makes of each, then
 * that a value can be written and read back.
 */
#include <gtest/gtest.h>

#include "localisation/SettingsFiles.h"
#include "../support/ScopedConfigHome.h"

TEST (SettingsFiles, ValuesAreReadOnlyFromFilesThatPassTheReader)
{
    ScopedConfigHome home;
    const auto file = SettingsFiles::file ("settings.xml");
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (file, home.settings ("settings.xml"));

    // nullopt means the whole file was refused; 0 means it was accepted but holds no usable
    // number. The root's name doesn't matter. Trailing spaces are legal XML, so the 70000 of them
    // test the length.
    const std::pair<juce::String, std::optional<int>> cases[] = {
        { "", std::nullopt },
        { "<SETTINGS><LANGUAGE value=\"1\"/></SETTINGS>", 1 },
        { "<OTHER><LANGUAGE value=\"1\"/></OTHER>", 1 },
        { "<SETTINGS/>", 0 },
        { "<SETTINGS><LANGUAGE value=\"x\"/></SETTINGS>", 0 },
        { "<!DOCTYPE r [<!ENTITY a \"X&a;\">]><SETTINGS><LANGUAGE value=\"1&a;\"/></SETTINGS>", std::nullopt },
        { "<SETTINGS><LANGUAGE value=\"1\"/>" + juce::String::repeatedString ("<x>", 100) + "</SETTINGS>", std::nullopt },
        { "<SETTINGS><LANGUAGE value=\"1\"/></SETTINGS>" + juce::String::repeatedString (" ", 70000), std::nullopt },
        { "\x01\x02 not xml", std::nullopt },
    };

    for (const auto& [text, expected] : cases)
    {
        file.replaceWithText (text);
        EXPECT_EQ (SettingsFiles::readValue (file, "LANGUAGE"), expected) << text.substring (0, 80);
    }

    // The file still holds the last case's unreadable bytes, so writing must cope with those too.
    ASSERT_TRUE (SettingsFiles::writeValue (file, "DATAS", "TUTORIAL_LEVEL", 1));
    EXPECT_EQ (SettingsFiles::readValue (file, "TUTORIAL_LEVEL"), 1);
}
