#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "audio/AudioController.h"
#include "audio/Spotlight.h"

#include <map>

/** The orchestra catalogue: every instrument the system knows, in sections and groups
    laid out in four display columns, built once from "mappingInstruments_xml" into the
    mix tree (one node per section, group and instrument).

    An instrument is found by its three-digit code ("001" to "158"). The catalogue also
    holds what the keyboard shortcuts that solo (0 to 9, A) and mute (Alt with the same
    keys) whole sections do; which physical key is which is the window's business
    (SectionShortcuts). Message thread.
*/
class InstrumentMapper
{
public:
    /** Node kinds given by the catalogue (tracks have 0). */
    enum Kind
    {
        shownSection = 1,
        hiddenSection = 2,
        group = 3,
        twoColumnInstrument = 4,
        instrument = 5
    };

    InstrumentMapper();
    explicit InstrumentMapper (const juce::String& catalogueXml);
    ~InstrumentMapper();

    static InstrumentMapper* getInstance();
    static InstrumentMapper* getInstanceWithoutCreating() noexcept { return instance; }
    static void deleteInstance();

    /** The node of an instrument code. "075" gives none; any other code not in the
        catalogue (the empty one included) gives the node of the smallest code, "001". */
    AudioController* findInstrument (const juce::String& code) const;
    /** The section, group or instrument of that name ("SECTION_BRASSES", "GROUP_HORNS",
        "INSTRUMENT_033"); null for any other name. */
    AudioController* findNode (const juce::String& name) const;

    const juce::OwnedArray<AudioController>& getSections() const noexcept { return sections; }
    const juce::Array<juce::Array<AudioController*>>& getColumns() const noexcept { return columns; }
    const juce::Array<AudioController*>& getGroups() const noexcept { return groups; }

    /** Recomputes the presence of every group and section after tracks were attached,
        and lets the spotlight see which nodes still have a track. */
    void refreshPresence();

    /** The spotlight on this catalogue's nodes. */
    Spotlight& getSpotlight() noexcept { return spotlight; }
    const Spotlight& getSpotlight() const noexcept { return spotlight; }

    /** Appends one element per section (the nodes' state XML), in section order. */
    void saveState (juce::XmlElement& parent) const;
    /** Restores each section from the first child whose tag is its name (any case). */
    void restoreState (const juce::XmlElement& parent);

    void clearAllSolos();
    void clearAllMutes();
    void toggleSectionSolo (const juce::String& sectionName);
    void toggleSectionMute (const juce::String& sectionName);

    /** A section shortcut: key is '0' to '9' or 'A', alt whether Alt was held. '0'
        clears every solo (or, with Alt, every mute); the others toggle the solo (or
        the mute) of their section. False for any other key. */
    bool handleShortcut (juce::juce_wchar key, bool alt);

    /** The sections the keys 1 to 9 and A act on, in that order. */
    static const juce::StringArray& shortcutSections();

private:
    void load (const juce::String& catalogueXml);
    AudioController* findSection (const juce::String& sectionName) const;

    static InstrumentMapper* instance;

    std::unique_ptr<juce::XmlElement> document;
    juce::OwnedArray<AudioController> sections;
    juce::Array<juce::Array<AudioController*>> columns;
    std::map<juce::String, AudioController*> codeMap;
    juce::Array<AudioController*> groups;
    /** After the sections: it goes before the nodes it writes to. */
    Spotlight spotlight { sections };

    JUCE_DECLARE_NON_COPYABLE (InstrumentMapper)
};
