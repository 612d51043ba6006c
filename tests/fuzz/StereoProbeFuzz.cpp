// A recording the user imports as a stereo piece: any bytes under any name, prepared and
// built as the library menu does (the format found by the content, the copy checked as
// the player will open it), into a user library of the fuzz process's own. The input:
//
//     flags (1 byte: bits 0-2 = stop at that poll of shouldStop, 0 = never)
//     name length (1 byte), name (UTF-8, '/' between folders), the recording's bytes
//
// A name that is not UTF-8 cannot become a juce::File at all, and "", "." or ".." as a
// component would leave the recordings folder: such inputs are not run.

#include "audio/AudioFileCheck.h"
#include "core/FolderListing.h"
#include "core/SafePath.h"
#include "core/SafeXml.h"
#include "core/StrictUtf8.h"
#include "pieces/LibraryPaths.h"
#include "pieces/PieceDataManager.h"
#include "pieces/StereoImport.h"
#include "FuzzScratch.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdlib>

namespace
{
[[noreturn]] void fail() { __builtin_trap(); }

const juce::String composer = "Composer";

bool holdsNothing (const juce::File& folder)
{
    FolderListing::Options everything;
    everything.links = everything.others = true;
    return FolderListing::list (folder, everything).empty();
}

/** What a piece made by the import must be: its folder in the composer's, named after the
    recording; the recording's bytes, unchanged, as the only audio file, under the
    extension of a format that reads them and that the player's check accepts; the
    marker and the metadata. */
void checkPiece (const juce::File& piece, const juce::File& source, const std::uint8_t* bytes, std::size_t size)
{
    const auto composerFolder = LibraryPaths::composerFolder (true, composer, false);
    if (piece.getParentDirectory() != composerFolder || piece.getFileName() != source.getFileNameWithoutExtension() + ".qnt"
        || ! SafePath::staysInside (LibraryPaths::userLibraryFolder(), piece))
        fail();

    FolderListing::Options everything;
    everything.links = everything.others = true;
    const auto audio = FolderListing::list (piece.getChildFile ("Audio Files"), everything);
    if (audio.size() != 1 || audio[0].kind != FolderListing::Kind::file || ! audio[0].name.startsWith ("audio."))
        fail();
    juce::MemoryBlock copied;
    if (! audio[0].file.loadFileAsData (copied) || ! sameBytes (copied, juce::MemoryBlock (bytes, size)))
        fail();

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (audio[0].file.getFileExtension());
    if (format == nullptr)
        fail();
    std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (audio[0].file.createInputStream().release(), true));
    if (reader == nullptr || ! AudioFileCheck::check (audio[0].file, *reader).accepted)
        fail();

    if (piece.getChildFile ("Contents/PkgInfo").loadFileAsString() != "BNDL"
        || ! SafeXml::read (PieceDataManager::metadataFile (piece), SafeXml::Kind::metadata))
        fail();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const bool configured = [] {
        const auto home = fuzzScratchFolder().getChildFile ("home");
        home.createDirectory();
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        if (! LibraryPaths::documentsFolder().isAChildOf (home))
            std::abort(); // every run removes the documents folder
        return true;
    }();
    juce::ignoreUnused (configured);

    if (size < 2)
        return 0;
    const int stopAt = data[0] & 7;
    const std::size_t nameLength = std::min<std::size_t> (data[1], size - 2);
    const auto* name = reinterpret_cast<const char*> (data + 2);
    const auto* recording = data + 2 + nameLength;
    const std::size_t recordingSize = size - 2 - nameLength;

    juce::String path;
    if (! StrictUtf8::toString (name, nameLength, path))
        return 0;
    for (const auto& part : juce::StringArray::fromTokens (path, "/", ""))
        if (part.isEmpty() || part == "." || part == "..")
            return 0;

    const auto recordings = fuzzScratchFolder().getChildFile ("recordings");
    const auto library = LibraryPaths::userLibraryFolder();
    struct Cleanup
    {
        juce::File recordings, documents;
        ~Cleanup()
        {
            removeFuzzTree (recordings);
            removeFuzzTree (documents);
        }
    } cleanup { recordings, LibraryPaths::documentsFolder() };

    // Joined by text: getChildFile would read a leading "~" as the home folder.
    const juce::File source (recordings.getFullPathName() + "/" + path);
    if (! source.getParentDirectory().createDirectory())
        return 0;
    writeFuzzInput (source, recording, recordingSize);

    StereoImport::Request request;
    if (StereoImport::prepare (source, composer, request).isNotEmpty())
    {
        if (! holdsNothing (library))
            fail();
        return 0;
    }

    int polls = 0;
    StereoImport::Progress progress;
    progress.shouldStop = [&] { return ++polls == stopAt; };
    progress.setProgress = [] (double done) {
        if (done != -1.0 && ! (done >= 0.0 && done <= 1.0))
            fail();
    };
    const auto result = StereoImport::build (request, progress);

    // A piece, or nothing at all: what a failed or stopped import made is gone.
    if (result.succeeded())
        checkPiece (result.pieceFolder, source, recording, recordingSize);
    else if (! holdsNothing (library) || result.cancelled == result.error.isNotEmpty() || result.pieceFolder != juce::File())
        fail();

    if (! source.existsAsFile() || source.getSize() != (juce::int64) recordingSize)
        fail(); // the recording itself is left as it was
    return 0;
}
