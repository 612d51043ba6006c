/*
 * Pins which audio output choices survive a trip through "audio.xml". The first test hands parsed
 * XML straight to AudioOutputState::checked and looks at one attribute per case, then at documents
 * that must give no choice at all. The second goes through save, file and load in a configuration
 * folder of its own, and its steps build on each other: no file, a saved choice, a refused save,
 * then damaged contents.
 */
#include <gtest/gtest.h>

#include "localisation/AudioOutputState.h"
#include "../support/ScopedConfigHome.h"

// Each attribute is kept only when it is a sensible output choice; a hostile value drops
// that attribute, so the device manager takes its own default for it. A state without an
// output that passes is no choice at all: JUCE would close the output for it.
TEST (AudioOutputState, OnlyCheckedOutputAttributesAreKept)
{
    struct Case
    {
        juce::String attributes, attribute, expected; // expected empty: the attribute is left out
    };
    // Added to the cases that try another attribute: without an output name that passes, checked
    // returns null and the case would end at the assertion instead of reaching the comparison.
    const auto card = juce::String (" audioOutputDeviceName=\"Card\"");
    // The parser turns references such as &#10; into real control characters, so these reach
    // checked inside the value. In the "Fallback" case the output name is refused for its control
    // character and the text of audioDeviceName takes its place. JUCE writes channels as binary
    // digits: "11" is the first two, "12" is no binary number, "00" selects none, and 65 digits
    // are too many. 1e999 is beyond the range of a double.
    const Case cases[] = {
        { R"(deviceType="JACK")" + card, "deviceType", "JACK" },
        { R"(deviceType="JA&#10;CK")" + card, "deviceType", "" },
        { R"(audioOutputDeviceName="USB Audio; Front speakers")", "audioOutputDeviceName", "USB Audio; Front speakers" },
        { R"(audioDeviceName="Old combined card")", "audioOutputDeviceName", "Old combined card" },
        { R"(audioOutputDeviceName="a&#7;b" audioDeviceName="Fallback")", "audioOutputDeviceName", "Fallback" },
        { R"(audioDeviceRate="48000")" + card, "audioDeviceRate", "48000" },
        { R"(audioDeviceRate="0")" + card, "audioDeviceRate", "" },
        { R"(audioDeviceRate="1e999")" + card, "audioDeviceRate", "" },
        { R"(audioDeviceRate="400000")" + card, "audioDeviceRate", "" },
        { R"(audioDeviceBufferSize="256")" + card, "audioDeviceBufferSize", "256" },
        { R"(audioDeviceBufferSize="8")" + card, "audioDeviceBufferSize", "" },
        { R"(audioDeviceBufferSize="99999999999999999999")" + card, "audioDeviceBufferSize", "" },
        { R"(audioDeviceOutChans="11")" + card, "audioDeviceOutChans", "11" },
        { R"(audioDeviceOutChans="12")" + card, "audioDeviceOutChans", "" },
        { R"(audioDeviceOutChans="00")" + card, "audioDeviceOutChans", "" },
        { "audioDeviceOutChans=\"" + juce::String::repeatedString ("1", 65) + "\"" + card, "audioDeviceOutChans", "" },
        { R"(audioInputDeviceName="Microphone" audioDeviceInChans="11")" + card, "audioInputDeviceName", "" },
        { R"(audioInputDeviceName="Microphone" audioDeviceInChans="11")" + card, "audioDeviceInChans", "" },
    };
    for (const auto& c : cases)
    {
        const auto xml = "<DEVICESETUP " + c.attributes + "/>";
        const auto source = juce::parseXML (xml);
        ASSERT_NE (source, nullptr) << xml;
        const auto clean = AudioOutputState::checked (*source);
        ASSERT_NE (clean, nullptr) << xml;
        // A missing attribute and an empty one both read as "", so this comparison alone would let
        // an attribute kept with an empty value pass; the next one tells them apart.
        EXPECT_EQ (clean->getStringAttribute (c.attribute), c.expected) << xml;
        EXPECT_EQ (clean->hasAttribute (c.attribute), c.expected.isNotEmpty()) << xml;
    }

    // The first entry has good attributes and fails by its tag name alone; in the third, a good
    // rate does not make up for the empty output name. The 257 characters are one name that is too
    // long.
    const juce::String noChoices[] = { "<SETTINGS deviceType=\"ALSA\" audioOutputDeviceName=\"Card\"/>",
                                         "<DEVICESETUP deviceType=\"ALSA\"/>",
                                         "<DEVICESETUP audioOutputDeviceName=\"\" audioDeviceRate=\"48000\"/>",
                                         "<DEVICESETUP audioOutputDeviceName=\"a&#1;b\"/>",
                                         "<DEVICESETUP audioOutputDeviceName=\"" + juce::String::repeatedString ("x", 257) + "\"/>",
                                         "<DEVICESETUP audioInputDeviceName=\"Microphone\"/>" };
    // Each string is well-formed XML, so the null result comes from checked and not from the
    // parser.
    for (const auto& noChoice : noChoices)
        EXPECT_EQ (AudioOutputState::checked (*juce::parseXML (noChoice)), nullptr) << noChoice;
}

TEST (AudioOutputState, AChoiceSurvivesTheFileAndADamagedFileCountsAsNone)
{
    // Has to stand before the first load, which expects that no file exists.
    ScopedConfigHome home;
    EXPECT_EQ (AudioOutputState::load(), nullptr) << "no file yet";

    const auto chosen = juce::parseXML (R"(<DEVICESETUP deviceType="ALSA" audioOutputDeviceName="Card B" audioInputDeviceName=""
                                  audioDeviceRate="96000" audioDeviceBufferSize="128" audioDeviceOutChans="11"/>)");
    ASSERT_TRUE (AudioOutputState::save (*chosen));
    EXPECT_EQ (AudioOutputState::file(), home.settings ("audio.xml"));

    const auto loaded = AudioOutputState::load();
    ASSERT_NE (loaded, nullptr);
    EXPECT_EQ (loaded->getStringAttribute ("deviceType"), "ALSA");
    EXPECT_EQ (AudioOutputState::outputDeviceName (*loaded), "Card B");
    EXPECT_EQ (loaded->getDoubleAttribute ("audioDeviceRate"), 96000.0);
    EXPECT_EQ (loaded->getIntAttribute ("audioDeviceBufferSize"), 128);
    EXPECT_EQ (loaded->getStringAttribute ("audioDeviceOutChans"), "11");

    // A wrong root element is refused before the stored file is touched, so the choice saved above
    // must still load.
    EXPECT_FALSE (AudioOutputState::save (*juce::parseXML ("<OTHER/>")));
    EXPECT_NE (AudioOutputState::load(), nullptr) << "a refused save leaves the file";

    // Each text replaces the whole file, so no case depends on the one before it. The last is
    // well-formed and is refused for its root element.
    for (const char* damaged : { "", "<DEVICESETUP", "<!DOCTYPE r [<!ENTITY a \"X\">]><DEVICESETUP deviceType=\"&a;\"/>", "<OTHER/>" })
    {
        AudioOutputState::file().replaceWithText (damaged);
        EXPECT_EQ (AudioOutputState::load(), nullptr) << damaged;
    }
}
