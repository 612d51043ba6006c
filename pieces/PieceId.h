#pragma once

#include <juce_core/juce_core.h>

/** The identity of a piece in the library: which library (user or store), the composer
    folder and the piece folder without its ".qnt". Empty names mean no piece. */
struct PieceId
{
    bool isUser = false;
    juce::String composerName;
    juce::String pieceName;

    bool isEmpty() const noexcept { return composerName.isEmpty() && pieceName.isEmpty(); }

    bool operator== (const PieceId& other) const noexcept
    {
        return isUser == other.isUser && composerName == other.composerName && pieceName == other.pieceName;
    }
    bool operator!= (const PieceId& other) const noexcept { return ! operator== (other); }

    /** Writes "PIECE_NAME", "COMPOSER_NAME" and "IS_USER" ("1" or "0"), in that order. */
    void writeTo (juce::XmlElement& element) const;

    /** Reads the three attributes: missing names are empty, a missing "IS_USER" is true. */
    static PieceId readFrom (const juce::XmlElement& element);
};
