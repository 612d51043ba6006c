/*
 * Turns a catalogue XML into a tree of section, group and instrument nodes and works on it from
 * then on. Loading fills the section list, which owns the section nodes, together with plain
 * pointers into the tree by column, group and code. Solo and mute act on whole sections and pass
 * over those whose controls are disabled. Saved state also goes section by section, matched by tag
 * name.
 */
#include "audio/InstrumentMapper.h"

#include "resources/Resources.h"
#include "core/DecimalText.h"

#include <functional>

InstrumentMapper* InstrumentMapper::instance = nullptr;

InstrumentMapper::InstrumentMapper() : InstrumentMapper (getResourceText ("mappingInstruments_xml")) {}

InstrumentMapper::InstrumentMapper (const juce::String& catalogueXml)
{
    load (catalogueXml);
}

InstrumentMapper::~InstrumentMapper()
{
    // A mapper built separately from its own XML can be destroyed without dropping the shared one.
    if (instance == this)
        instance = nullptr;
}

InstrumentMapper* InstrumentMapper::getInstance()
{
    if (instance == nullptr)
        instance = new InstrumentMapper();
    return instance;
}

void InstrumentMapper::deleteInstance()
{
    delete instance;
}

const juce::StringArray& InstrumentMapper::shortcutSections()
{
    // handleShortcut indexes this list from 0 to 9, so its order is the key layout and it needs
    // all ten names.
    static const juce::StringArray names { "SECTION_WOODWINDS", "SECTION_SAXES", "SECTION_BRASSES", "SECTION_PERCUSSION",
                                           "SECTION_STRINGS", "SECTION_HARPS", "SECTION_KEYBOARDS", "SECTION_SOLO_STRINGS",
                                           "SECTION_REDUCTIONS", "SECTION_AMBIENCE" };
    return names;
}

void InstrumentMapper::load (const juce::String& catalogueXml)
{
    document = juce::parseXML (catalogueXml);
    // XML that does not parse leaves every list empty, and findInstrument then gives null for any
    // code.
    if (document == nullptr)
        return;

    for (auto* column : document->getChildWithTagNameIterator ("COL"))
    {
        columns.add ({});

        for (auto* sectionXml : column->getChildWithTagNameIterator ("SECTION"))
        {
            const auto displayText = sectionXml->getStringAttribute ("display");
            const bool shown = ! sectionXml->hasAttribute ("display") || DecimalText::toBool (displayText);

            auto* section = new AudioController (sectionXml->getStringAttribute ("name"), shown ? shownSection : hiddenSection);
            section->display = shown;
            sections.add (section);
            columns.getReference (columns.size() - 1).add (section);

            for (auto* groupXml : sectionXml->getChildWithTagNameIterator ("GROUP"))
            {
                auto* groupNode = section->addChild (groupXml->getStringAttribute ("name"));
                groupNode->setKind (group);
                groups.add (groupNode);
                // A group without a col attribute counts as one column: no col or col="1" gives
                // kind 5, col="2" gives kind 4.
                const int instrumentKind = groupXml->getIntAttribute ("col", 1) == 1 ? instrument : twoColumnInstrument;

                for (auto* instrumentXml : groupXml->getChildWithTagNameIterator ("instrument"))
                {
                    const auto code = instrumentXml->getStringAttribute ("code");
                    auto* node = groupNode->addChild ("INSTRUMENT_" + code);
                    node->setKind (instrumentKind);
                    // When a code occurs twice the later node takes the map entry, while both stay
                    // in the tree.
                    codeMap[code] = node;
                }
            }

            section->setControlsEnabled (true);
        }
    }
}

AudioController* InstrumentMapper::findInstrument (const juce::String& code) const
{
    if (code == "075")
        return nullptr;

    const auto found = codeMap.find (code);
    if (found != codeMap.end())
        return found->second;

    // The map sorts its keys as text, so the first is the lowest number only while codes are
    // padded to equal length: an unpadded "10" would come before "9".
    return codeMap.empty() ? nullptr : codeMap.begin()->second;
}

AudioController* InstrumentMapper::findNode (const juce::String& name) const
{
    if (name.isEmpty())
        return nullptr;
    // Searches depth first in catalogue order, and the first match wins. Children of kind 0 are
    // tracks, skipped with everything below them. The lambda captures itself by reference so that
    // it can recurse.
    const std::function<AudioController* (AudioController&)> search = [&search, &name] (AudioController& node) -> AudioController* {
        if (node.getName() == name)
            return &node;
        for (auto* child : node.getChildren())
            if (child->getKind() != 0)
                if (auto* found = search (*child))
                    return found;
        return nullptr;
    };
    for (auto* section : sections)
        if (auto* found = search (*section))
            return found;
    return nullptr;
}

void InstrumentMapper::refreshPresence()
{
    for (auto* groupNode : groups)
        groupNode->presence = true;
    for (auto* section : sections)
        section->presence = true;

    // Groups are settled before sections because a section's children are groups: the other way
    // round, a section would be judged before its groups were.
    for (auto* groupNode : groups)
        groupNode->presence = groupNode->hasPresentChild();
    for (auto* section : sections)
        section->presence = section->hasPresentChild();

    spotlight.refresh();
}

void InstrumentMapper::saveState (juce::XmlElement& parent) const
{
    for (auto* section : sections)
        if (auto state = section->createStateXml())
            parent.addChildElement (state.release());
}

void InstrumentMapper::restoreState (const juce::XmlElement& parent)
{
    // A section with no matching element keeps the state it has, and an element that matches no
    // section is ignored.
    for (auto* section : sections)
        for (auto* child : parent.getChildIterator())
            if (child->getTagName().equalsIgnoreCase (section->getName()))
            {
                section->applyStateXml (*child);
                break;
            }
}

AudioController* InstrumentMapper::findSection (const juce::String& sectionName) const
{
    for (auto* section : sections)
        if (section->getName() == sectionName)
            return section;
    return nullptr;
}

void InstrumentMapper::clearAllSolos()
{
    for (auto* section : sections)
        if ((bool) section->controlsEnabled.getValue())
            section->setSolo (false);
}

void InstrumentMapper::clearAllMutes()
{
    for (auto* section : sections)
        if ((bool) section->controlsEnabled.getValue())
            section->setMute (false);
}

void InstrumentMapper::toggleSectionSolo (const juce::String& sectionName)
{
    if (auto* section = findSection (sectionName))
        if ((bool) section->controlsEnabled.getValue())
            section->setSolo (! section->isSolo());
}

void InstrumentMapper::toggleSectionMute (const juce::String& sectionName)
{
    if (auto* section = findSection (sectionName))
        if ((bool) section->controlsEnabled.getValue())
            section->setMute (! section->isMute());
}

bool InstrumentMapper::handleShortcut (juce::juce_wchar key, bool alt)
{
    const auto code = juce::CharacterFunctions::toUpperCase (key);

    if (code == '0')
    {
        if (alt)
            clearAllMutes();
        else
            clearAllSolos();
        return true;
    }

    // -1 marks a key that is no shortcut. For example '3' gives index 2, SECTION_BRASSES, and 'a',
    // upper-cased above, gives 9, SECTION_AMBIENCE.
    int index = -1;
    if (code >= '1' && code <= '9')
        index = (int) (code - '1');
    else if (code == 'A')
        index = 9;

    if (index < 0)
        return false;

    if (alt)
        toggleSectionMute (shortcutSections()[index]);
    else
        toggleSectionSolo (shortcutSections()[index]);
    // The key counts as handled even when its section is absent or has its controls disabled.
    return true;
}
