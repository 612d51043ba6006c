#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** The documents attached to a piece: "Resources/{Partition,NativeExtra,User,.Teachers}"
    of its folder. Nothing here overwrites a document: a name that is taken gets a number
    in brackets, and a file is removed from its old place only once its copy is complete.
    A copy is written in chunks under a hidden name in its folder (partialCopyPrefix) and
    takes its own name only when it is whole; a copy that fails or is stopped is removed,
    and one that a kill interrupted is recognised by its name. Also the texts the drawer
    shows about the open piece. Any thread. */
class PieceDocuments
{
public:
    /** What a copy asks between its chunks, on the thread that copies. */
    struct CopyControl
    {
        /** True stops the copy; what it wrote is removed. */
        std::function<bool()> shouldStop;
        /** Bytes copied so far and bytes to copy. */
        std::function<void (juce::int64 copied, juce::int64 total)> progress;
    };

    /** Copies the file into the piece's resource folder of that kind ("Partition",
        "NativeExtra", "User", ".Teachers"), made when missing, under a free name, without
        execute permission. Returns the copy, or an invalid file when its name may not be
        joined to a folder (SafePath), the copy could not be made whole or was stopped. */
    static juce::File addDocument (const juce::File& pieceFolder, const juce::File& file, const juce::String& folderName,
                                   const CopyControl& control = {});

    /** The same copy into a folder that exists; the folder is never made, so a copy that
        outlives its piece cannot bring the piece's folders back. */
    static juce::File copyIntoFolder (const juce::File& file, const juce::File& folder, const CopyControl& control = {});

    /** True for the hidden name a copy is written under until it is whole. */
    static bool isPartialCopy (const juce::File& file);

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
    static constexpr const char* partialCopyPrefix = ".copying-";
    static constexpr int copyChunkBytes = 1 << 20;

private:
    /** The file of that name in the folder (SafePath), or with "(2)", "(3)", ... before its
        extension when the name is taken; invalid when the name is refused. */
    static juce::File freeName (const juce::File& folder, const juce::String& fileName);
    /** Copies the file into the folder under a free form of fileName (see the class). */
    static juce::File copyAs (const juce::File& source, const juce::File& folder, const juce::String& fileName,
                              const CopyControl& control);
};
