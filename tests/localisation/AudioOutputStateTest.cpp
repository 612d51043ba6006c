#include <gtest/gtest.h>

#include "localisation/AudioOutputState.h"
#include "../support/ScopedConfigHome.h"

namespace
{
std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    return juce::parseXML (text);
}
} // namespace

// Each attribute is kept only when it is a sensible output choice; a hostile value drops
// that attribute, so the device manager takes its own default for it.
TEST (AudioOutputState, OnlyCheckedOutputAttributesAreKept)
{
    struct Case
    {
        juce::String xml, attribute, expected; // expected empty: the attribute is left out
    };
    const Case cases[] = {
        { R"(<DEVICESETUP deviceType="JACK"/>)", "deviceType", "JACK" },
        { R"(<DEVICESETUP deviceType="JA&#10;CK"/>)", "deviceType", "" },
        { R"(<DEVICESETUP audioOutputDeviceName="USB Audio; Front speakers"/>)", "audioOutputDeviceName", "USB Audio; Front speakers" },
        { R"(<DEVICESETUP audioDeviceName="Old combined card"/>)", "audioOutputDeviceName", "Old combined card" },
        { R"(<DEVICESETUP audioOutputDeviceName="a&#7;b" audioDeviceName="Fallback"/>)", "audioOutputDeviceName", "Fallback" },
        { "<DEVICESETUP audioOutputDeviceName=\"" + juce::String::repeatedString ("x", 257) + "\"/>", "audioOutputDeviceName", "" },
        { R"(<DEVICESETUP audioDeviceRate="48000"/>)", "audioDeviceRate", "48000" },
        { R"(<DEVICESETUP audioDeviceRate="0"/>)", "audioDeviceRate", "" },
        { R"(<DEVICESETUP audioDeviceRate="1e999"/>)", "audioDeviceRate", "" },
        { R"(<DEVICESETUP audioDeviceRate="400000"/>)", "audioDeviceRate", "" },
        { R"(<DEVICESETUP audioDeviceBufferSize="256"/>)", "audioDeviceBufferSize", "256" },
        { R"(<DEVICESETUP audioDeviceBufferSize="8"/>)", "audioDeviceBufferSize", "" },
        { R"(<DEVICESETUP audioDeviceBufferSize="99999999999999999999"/>)", "audioDeviceBufferSize", "" },
        { R"(<DEVICESETUP audioDeviceOutChans="11"/>)", "audioDeviceOutChans", "11" },
        { R"(<DEVICESETUP audioDeviceOutChans="12"/>)", "audioDeviceOutChans", "" },
        { "<DEVICESETUP audioDeviceOutChans=\"" + juce::String::repeatedString ("1", 65) + "\"/>", "audioDeviceOutChans", "" },
        { R"(<DEVICESETUP audioInputDeviceName="Microphone" audioDeviceInChans="11"/>)", "audioInputDeviceName", "" },
        { R"(<DEVICESETUP audioInputDeviceName="Microphone" audioDeviceInChans="11"/>)", "audioDeviceInChans", "" },
    };
    for (const auto& c : cases)
    {
        const auto source = parse (c.xml);
        ASSERT_NE (source, nullptr) << c.xml;
        const auto clean = AudioOutputState::checked (*source);
        ASSERT_NE (clean, nullptr) << c.xml;
        EXPECT_EQ (clean->getStringAttribute (c.attribute), c.expected) << c.xml;
        EXPECT_EQ (clean->hasAttribute (c.attribute), c.expected.isNotEmpty()) << c.xml;
    }

    EXPECT_EQ (AudioOutputState::checked (*parse ("<SETTINGS deviceType=\"ALSA\"/>")), nullptr);
}

TEST (AudioOutputState, AChoiceSurvivesTheFileAndADamagedFileCountsAsNone)
{
    ScopedConfigHome home;
    EXPECT_EQ (AudioOutputState::load(), nullptr) << "no file yet";

    const auto chosen = parse (R"(<DEVICESETUP deviceType="ALSA" audioOutputDeviceName="Card B" audioInputDeviceName=""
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

    EXPECT_FALSE (AudioOutputState::save (*parse ("<OTHER/>")));
    EXPECT_NE (AudioOutputState::load(), nullptr) << "a refused save leaves the file";

    for (const char* damaged : { "", "<DEVICESETUP", "<!DOCTYPE r [<!ENTITY a \"X\">]><DEVICESETUP deviceType=\"&a;\"/>", "<OTHER/>" })
    {
        AudioOutputState::file().replaceWithText (damaged);
        EXPECT_EQ (AudioOutputState::load(), nullptr) << damaged;
    }
}
