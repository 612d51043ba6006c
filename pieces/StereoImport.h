#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Turns one stereo recording into a new piece of the user library:

        UserLib/COMPOSER/NAME.qnt/Audio Files/audio.EXT   the recording, unchanged; EXT
                                                          names the format that reads it
                                 /Contents/PkgInfo
                                 /QuinMeta.qntb           the default metadata + INSTALL
                                 /Composer.png            the default composer picture

    prepare() runs on the message thread: it checks the composer's name and the source,
    and writes the new piece's metadata as text (the default document, the composer, the
    user-library flag and stored-sample mode 1), so that nothing of the open piece, and
    nothing of the metadata store, is touched. build() does the file work only and may run
    on a worker: it finds the format that reads the recording by its content, checks that
    the disk has room, copies it in chunks while polling for cancellation under the
    extension of that format (the player chooses a reader by the extension), checks the copy
    plays as the player will open it, and writes the prepared files. The piece is put
    together in a scratch folder of the data folder ("temp/import-*") and enters the library
    in one rename, with its composer folder when that is new, so a build that fails, is
    cancelled or is killed leaves nothing in the library; a finished one returns the folder.
*/
class StereoImport
{
public:
    struct Request
    {
        juce::File source;
        juce::String composer;
        juce::String metadataText;
    };

    struct Result
    {
        juce::File pieceFolder;
        /** Why it failed, in words for the user; empty when it worked or was cancelled. */
        juce::String error;
        bool cancelled = false;

        bool succeeded() const { return error.isEmpty() && ! cancelled && pieceFolder != juce::File(); }
    };

    struct Progress
    {
        std::function<bool()> shouldStop;
        std::function<void (double)> setProgress;
        std::function<void (const juce::String&)> setStatus;
    };

    /** Fills the request; returns why the import cannot start, or empty. */
    static juce::String prepare (const juce::File& source, const juce::String& composer, Request& request);

    static Result build (const Request& request, const Progress& progress);

    /** The metadata of a new imported piece, as written to its "QuinMeta.qntb". */
    static juce::String newPieceMetadata (const juce::String& composer);

    /** The first free "NAME.qnt", "NAME(2).qnt", ... of the composer folder, joined by
        SafePath; with create, made at once (and only if it is still free). An invalid
        file when the name cannot be joined or made. */
    static juce::File newPieceFolder (const juce::File& composerFolder, const juce::String& sourceName, bool create = false);

    /** Room left on the disk after the copy, for the metadata and the picture. */
    static constexpr juce::int64 spareBytes = 1 << 20;
    static constexpr size_t copyChunkBytes = 1 << 20;
    /** The scratch folders' names in the data folder's "temp", before a random number. */
    static constexpr const char* scratchPrefix = "import-";

private:
    /** Moves the built piece into the library: the staged composer folder whole when the
        composer has none yet, else the piece under the first free name. Returns where it
        went, or an invalid file. */
    static juce::File place (const juce::File& stagedComposer, const juce::File& piece, const juce::File& composerFolder,
                             bool composerExists);
};
