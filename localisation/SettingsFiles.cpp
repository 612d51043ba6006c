#include "localisation/SettingsFiles.h"

#include "core/DecimalText.h"
#include "core/FileReplacement.h"
#include "core/SafePath.h"
#include "core/SafeXml.h"

juce::File SettingsFiles::folder()
{
    // JUCE looks only at ~/.config/user-dirs.dirs; the XDG variable comes first.
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    const auto base = xdg.isNotEmpty() && juce::File::isAbsolutePath (xdg)
                          ? juce::File (xdg)
                          : juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    return base.getChildFile ("Quintara");
}

juce::File SettingsFiles::file (const juce::String& name)
{
    const auto settings = folder();
    settings.createDirectory();

    const auto child = SafePath::join (settings, name);
    if (child != juce::File() && ! child.exists())
        child.create();
    return child;
}

std::optional<int> SettingsFiles::readValue (const juce::File& file, const juce::String& tag)
{
    const auto xml = SafeXml::read (file, SafeXml::Kind::settings);
    if (! xml)
        return std::nullopt;

    if (auto* child = xml.root->getChildByName (tag))
        return child->hasAttribute ("value") ? DecimalText::toInt (child->getStringAttribute ("value")) : 0;
    return 0;
}

bool SettingsFiles::writeValue (const juce::File& file, const juce::String& rootTag, const juce::String& tag, int value)
{
    juce::XmlElement root (rootTag);
    root.createNewChildElement (tag)->setAttribute ("value", value);
    // Replaced only when whole: JUCE's own writer leaves its temporary file behind when it
    // is killed, and renames a file that a full disk cut short.
    const auto text = root.toString();
    return FileReplacement::replaceWithData (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
