#pragma once

#include "pieces/PieceId.h"

/** The store pieces the user has already looked at, so that they no longer show as new:
    "ignoreList.xml" in the settings folder, root "IGNORE" with one "IGNORE_EL" per piece
    (attributes "composer", then "name"), in list order and without duplicates. isUser is
    not stored and is false. Message thread.
*/
class IgnoreList
{
public:
    static juce::File file();

    /** Reads the file; a missing or unreadable one gives an empty list. */
    void load (const juce::File& from = file());

    /** Writes the whole list (the root alone when it is empty), replacing the file in one step. */
    bool save (const juce::File& to = file()) const;

    /** Adds a piece unless it is there already; true when it was added. */
    bool add (const PieceId& piece);
    bool contains (const PieceId& piece) const { return pieces.contains (piece); }
    int size() const noexcept { return pieces.size(); }
    const PieceId& operator[] (int index) const { return pieces.getReference (index); }

private:
    juce::Array<PieceId> pieces;
};
