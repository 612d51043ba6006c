#pragma once

#include <juce_core/juce_core.h>

#include "pieces/PieceId.h"

/** A named snapshot of the player for one piece, as a copyable value: the empty bookmark
    (no bookmark at all), a stored bookmark (one XML file), or a template (a document
    compiled into the application, never written). Message thread.
*/
struct Bookmark
{
    PieceId piece;
    juce::String name;
    juce::String description;
    bool readOnly = true;
    juce::File file;
    /** A template's content; not owned, and null for every bookmark that has a file. */
    const juce::XmlElement* templateDocument = nullptr;

    /** No bookmark at all. */
    static Bookmark empty() { return {}; }
    /** A stored bookmark whose piece is read from the file's root ("IS_USER" missing
        reads as true); a file that cannot be read gives an empty piece. */
    static Bookmark fromFile (const juce::File& bookmarkFile);
    /** A stored bookmark of a known piece: the file is not read. */
    static Bookmark fromFile (const juce::File& bookmarkFile, const PieceId& pieceId);
    static Bookmark fromTemplate (const juce::XmlElement& document);

    /** The part of the file name after the first "_", or the whole name without its
        extension when that part is empty. */
    static juce::String nameFromFile (const juce::File& bookmarkFile);

    /** name " / " pieceName " / " composerName. */
    juce::String fullName() const;

    /** Its file exists as a plain file, or it is a template. */
    bool isStored() const;
};
