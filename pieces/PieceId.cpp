/*
 * Converts a piece's identity to and from XML attributes, for elements that have to name a piece.
 */
#include "pieces/PieceId.h"

#include "core/DecimalText.h"

void PieceId::writeTo (juce::XmlElement& element) const
{
    element.setAttribute ("PIECE_NAME", pieceName);
    element.setAttribute ("COMPOSER_NAME", composerName);
    element.setAttribute ("IS_USER", isUser ? "1" : "0");
}

PieceId PieceId::readFrom (const juce::XmlElement& element)
{
    PieceId id;
    id.pieceName = element.getStringAttribute ("PIECE_NAME");
    id.composerName = element.getStringAttribute ("COMPOSER_NAME");
    // The missing attribute is tested separately because the struct's own default is false.
    id.isUser = ! element.hasAttribute ("IS_USER") || DecimalText::toBool (element.getStringAttribute ("IS_USER"));
    return id;
}
