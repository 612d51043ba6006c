#pragma once

#include <juce_core/juce_core.h>

/** Piece packages for the store tests: a ZIP archive holding PIECE.qnt/ with a metadata
    file and one stem of incompressible bytes, stored without compression so that the
    package's size is known in advance. */
struct TestPackages
{
    static juce::File make (const juce::File& folder, const juce::String& pieceName, int stemBytes)
    {
        juce::MemoryBlock stem ((size_t) stemBytes);
        juce::Random random (pieceName.hashCode64());
        random.fillBitsRandomly (stem.getData(), stem.getSize());

        juce::ZipFile::Builder builder;
        builder.addEntry (new juce::MemoryInputStream (juce::String ("<PIECE_DATA><GLOBAL/></PIECE_DATA>").toRawUTF8(), 34, true), 0,
                          pieceName + ".qnt/QuinMeta.qntb", juce::Time::getCurrentTime());
        builder.addEntry (new juce::MemoryInputStream (stem, true), 0, pieceName + ".qnt/Audio Files/001_flute.wav",
                          juce::Time::getCurrentTime());
        folder.createDirectory();
        const auto package = folder.getChildFile (pieceName + ".qnt");
        package.deleteFile();
        juce::FileOutputStream out (package);
        builder.writeToStream (out, nullptr);
        return package;
    }

    /** A catalogue item. */
    static juce::String item (const juce::String& id, const juce::String& fileName, juce::int64 size,
                              const juce::String& extra = {})
    {
        return "<item><id>" + id + "</id><pkg-filename>" + fileName + "</pkg-filename><pkg-filesize>" + juce::String (size)
             + "</pkg-filesize>" + extra + "</item>";
    }
};
