/*
 * Builds bookmark values from a file or a template document and derives their names. Both file
 * versions end in the second fromFile; the first only reads the piece beforehand, and a failed
 * read still gives a bookmark.
 */
#include "bookmarks/Bookmark.h"

#include "core/SafeXml.h"

Bookmark Bookmark::fromFile (const juce::File& bookmarkFile)
{
    PieceId id;
    if (const auto document = SafeXml::read (bookmarkFile, SafeXml::Kind::bookmark))
        id = PieceId::readFrom (*document.root);
    return fromFile (bookmarkFile, id);
}

Bookmark Bookmark::fromFile (const juce::File& bookmarkFile, const PieceId& pieceId)
{
    Bookmark bookmark;
    bookmark.piece = pieceId;
    bookmark.file = bookmarkFile;
    bookmark.name = nameFromFile (bookmarkFile);
    bookmark.readOnly = false;
    return bookmark;
}

Bookmark Bookmark::fromTemplate (const juce::XmlElement& document)
{
    Bookmark bookmark;
    // Only the address is kept, so the document must outlive every copy of this bookmark.
    bookmark.templateDocument = &document;
    return bookmark;
}

juce::String Bookmark::nameFromFile (const juce::File& bookmarkFile)
{
    const auto stem = bookmarkFile.getFileNameWithoutExtension();
    // 12_Slow_part.xml gives Slow_part; intro_.xml gives intro_.
    const auto afterUnderscore = stem.fromFirstOccurrenceOf ("_", false, false);
    return afterUnderscore.isNotEmpty() ? afterUnderscore : stem;
}

juce::String Bookmark::fullName() const
{
    return name + " / " + piece.pieceName + " / " + piece.composerName;
}

bool Bookmark::isStored() const
{
    return (file != juce::File() && file.existsAsFile()) || templateDocument != nullptr;
}
