#include "localisation/AudioOutputState.h"

#include "core/DecimalText.h"
#include "core/FileReplacement.h"
#include "core/SafeXml.h"
#include "localisation/SettingsFiles.h"

namespace
{
// A device type or device name as ALSA and JACK give them: printable, one line, not
// endless.
bool isPlainName (const juce::String& text)
{
    if (text.isEmpty() || text.length() > AudioOutputState::longestName)
        return false;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return false;
    return true;
}

// A mask that opens at least one channel: JUCE opens no device at all for "0".
bool isChannelMask (const juce::String& text)
{
    return text.isNotEmpty() && text.length() <= 64 && text.containsOnly ("01") && text.containsChar ('1');
}
} // namespace

juce::File AudioOutputState::file()
{
    return SettingsFiles::file (fileName);
}

std::unique_ptr<juce::XmlElement> AudioOutputState::load()
{
    const auto read = SafeXml::read (file(), SafeXml::Kind::settings);
    if (! read)
        return nullptr;
    return checked (*read.root);
}

std::unique_ptr<juce::XmlElement> AudioOutputState::checked (const juce::XmlElement& state)
{
    if (! state.hasTagName (tag))
        return nullptr;

    auto result = std::make_unique<juce::XmlElement> (tag);
    for (const char* name : { "deviceType", "audioOutputDeviceName" })
        if (const auto value = state.getStringAttribute (name); isPlainName (value))
            result->setAttribute (name, value);

    // The older form names one device for both directions: it is the output here.
    if (! result->hasAttribute ("audioOutputDeviceName"))
        if (const auto combined = state.getStringAttribute ("audioDeviceName"); isPlainName (combined))
            result->setAttribute ("audioOutputDeviceName", combined);

    // JUCE closes the output for a state that names none, without an error and without
    // falling back to the default: such a state is no choice at all.
    if (! result->hasAttribute ("audioOutputDeviceName"))
        return nullptr;

    if (state.hasAttribute ("audioDeviceRate"))
        if (const auto rate = DecimalText::toDouble (state.getStringAttribute ("audioDeviceRate"));
            rate >= lowestRate && rate <= highestRate)
            result->setAttribute ("audioDeviceRate", DecimalText::fromDouble (rate));

    if (state.hasAttribute ("audioDeviceBufferSize"))
        if (const auto frames = DecimalText::toInt64 (state.getStringAttribute ("audioDeviceBufferSize"));
            frames >= smallestBuffer && frames <= largestBuffer)
            result->setAttribute ("audioDeviceBufferSize", (int) frames);

    if (const auto mask = state.getStringAttribute ("audioDeviceOutChans"); isChannelMask (mask))
        result->setAttribute ("audioDeviceOutChans", mask);
    return result;
}

bool AudioOutputState::save (const juce::XmlElement& state)
{
    const auto clean = checked (state);
    if (clean == nullptr)
        return false;
    const auto text = clean->toString();
    return FileReplacement::replaceWithData (file(), text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::String AudioOutputState::outputDeviceName (const juce::XmlElement& state)
{
    const auto output = state.getStringAttribute ("audioOutputDeviceName");
    return output.isNotEmpty() ? output : state.getStringAttribute ("audioDeviceName");
}
