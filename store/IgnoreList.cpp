/*
 * Turns an XML file into the list of pieces held in memory, and back. Loading passes each entry
 * through the same add that callers use, so a piece repeated in the file is kept once, at its
 * first place; saving hands the complete text to a single replacement call.
 */
#include "store/IgnoreList.h"

#include "core/FileReplacement.h"
#include "core/SafeXml.h"
#include "localisation/SettingsFiles.h"

juce::File IgnoreList::file()
{
    return SettingsFiles::folder().getChildFile ("ignoreList.xml");
}

void IgnoreList::load (const juce::File& from)
{
    pieces.clear();
    const auto xml = SafeXml::read (from, SafeXml::Kind::list);
    if (! xml)
        return;
    // The child's tag is not checked, and a missing attribute reads as an empty string.
    for (const auto* element : xml.root->getChildIterator())
        add ({ false, element->getStringAttribute ("composer"), element->getStringAttribute ("name") });
}

bool IgnoreList::save (const juce::File& to) const
{
    juce::XmlElement root ("IGNORE");
    for (const auto& piece : pieces)
    {
        auto* element = root.createNewChildElement ("IGNORE_EL");
        element->setAttribute ("composer", piece.composerName);
        element->setAttribute ("name", piece.pieceName);
    }
    to.getParentDirectory().createDirectory();
    const auto text = root.toString();
    return FileReplacement::replaceWithData (to, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

bool IgnoreList::add (const PieceId& piece)
{
    if (pieces.contains (piece))
        return false;
    pieces.add (piece);
    return true;
}
