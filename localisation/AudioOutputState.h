#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The sound output the user chose on the audio page, kept in "audio.xml" in the settings
    folder as JUCE's device manager writes its state (a DEVICESETUP element).

    The file comes from outside like every settings file: it is read through SafeXml and
    only the attributes that choose an output are taken, each checked (a device type and a
    device name of printable text, a rate of 8 to 384 kHz, a buffer of 16 to 8192 frames,
    a channel mask of at most 64 bits), so the device manager never sees a rate of zero, a
    buffer of a billion frames or a name with control characters. Inputs are never kept:
    the player only plays. No GUI; any thread.
*/
class AudioOutputState
{
public:
    /** "audio.xml" in the settings folder. */
    static juce::File file();

    /** The checked state, or null when the file is missing, empty, refused or holds no
        DEVICESETUP. */
    static std::unique_ptr<juce::XmlElement> load();

    /** The checked copy of a DEVICESETUP element: null when its tag is not DEVICESETUP or
        it names no output that passes the check; other attributes that fail their check
        are left out, so the device manager takes its own default for them. */
    static std::unique_ptr<juce::XmlElement> checked (const juce::XmlElement& state);

    /** Writes the checked copy of the device manager's state in one step
        (FileReplacement); false when there is nothing to write or it could not be
        written whole. */
    static bool save (const juce::XmlElement& state);

    /** The output device a state names ("audioOutputDeviceName", or the older combined
        "audioDeviceName"); empty when it names none. */
    static juce::String outputDeviceName (const juce::XmlElement& state);

    static constexpr const char* fileName = "audio.xml";
    static constexpr const char* tag = "DEVICESETUP";
    static constexpr double lowestRate = 8000.0, highestRate = 384000.0;
    static constexpr int smallestBuffer = 16, largestBuffer = 8192;
    static constexpr int longestName = 256;
};
