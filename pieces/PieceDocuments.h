#pragma once

#include <juce_core/juce_core.h>

/** The documents attached to a piece: "Resources/{Partition,NativeExtra,User,.Teachers}"
    of its folder. Nothing here overwrites a document: a name that is taken gets a number
    in brackets, and a file is removed from its old place only once its copy is complete.
    Also the texts the drawer shows about the open piece. Any thread. */
class PieceDocuments
{
public:
    /** Copies the file into the piece's resource folder of that kind ("Partition",
        "NativeExtra", "User", ".Teachers") under a free name, without execute permission.
        Returns the copy, or an invalid file when its name may not be joined to a folder
        (SafePath) or the copy could not be made whole (a partial copy is removed). */
    static juce::File addDocument (const juce::File& pieceFolder, const juce::File& file, const juce::String& folderName);

    /** Makes the PDF the piece's only score: it is copied into the score folder, the
        former scores move to the user folder, and the file goes from its old place last.
        Nothing is moved or deleted when the copy fails. Returns the new score or an
        invalid file. */
    static juce::File defineAsMainScore (const juce::File& pieceFolder, const juce::File& pdf);

    /** "1 byte", "999 bytes", "1.5 KB", "2.0 MB", "1.2 GB": decimal units, one decimal. */
    static juce::String sizeText (juce::int64 bytes);

    /** The information lines of the drawer, joined by CR LF: "Info Score: " (only when the
        store name has a fourth field), "Date: ", "Version: ", "File size: " and
        "Number of audio channels: ". */
    static juce::String informationText (const juce::String& scoreInfo, const juce::String& date,
                                         const juce::String& version, juce::int64 audioBytes, int numTracks);

    static constexpr const char* scoreFolderName = "Partition";
    static constexpr const char* userFolderName = "User";

private:
    /** The file of that name in the folder (SafePath), or with "(2)", "(3)", ... before its
        extension when the name is taken; invalid when the name is refused. */
    static juce::File freeName (const juce::File& folder, const juce::String& fileName);
    static bool copyWhole (const juce::File& source, const juce::File& target);
};
