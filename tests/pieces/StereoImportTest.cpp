#include <gtest/gtest.h>

#include "audio/InstrumentMapper.h"
#include "audio/InstrumentTrack.h"
#include "audio/PlaybackEngine.h"
#include "audio/StoredAudioEncoder.h"
#include "core/SafeXml.h"
#include "pieces/GlobalPieceLoader.h"
#include "pieces/LibraryPaths.h"
#include "pieces/PieceDataManager.h"
#include "pieces/StereoImport.h"
#include "../support/AiffChunks.h"
#include "../support/BlockHarness.h"
#include "../support/GeneratedPiece.h"
#include "../support/ScopedHome.h"

#include <sys/stat.h>
#include <thread>

namespace
{
struct ImportWorld
{
    ScopedHome home;
    const juce::File recordings = home.root.getChildFile ("Recordings");

    ImportWorld() { recordings.createDirectory(); }

    juce::File recording (const juce::String& name, juce::int64 frames = 44100)
    {
        // Joined by text: getChildFile would read a leading "~" as a home folder.
        const juce::File file (recordings.getFullPathName() + "/" + name);
        GeneratedPiece::writeWav (file, frames, [] (int channel, juce::int64 frame) {
            return (float) std::sin (0.003 * (double) frame + channel) * 0.5f;
        }, 2, 16, 44100.0);
        return file;
    }

    static StereoImport::Result import (const juce::File& source, const juce::String& composer,
                                        std::function<bool()> stop = {})
    {
        StereoImport::Request request;
        const auto refused = StereoImport::prepare (source, composer, request);
        if (refused.isNotEmpty())
        {
            StereoImport::Result result;
            result.error = refused;
            return result;
        }
        return StereoImport::build (request, { std::move (stop), {}, {} });
    }

    juce::StringArray everythingUnder (const juce::File& folder) const
    {
        juce::StringArray names;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getRelativePathFrom (folder));
        names.sort (false);
        return names;
    }
};

juce::File writeWith (juce::AudioFormat& format, const juce::File& file, juce::int64 frames)
{
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (file.createOutputStream().release(), 44100.0, 2,
                                                                             16, {}, 0));
    juce::AudioBuffer<float> chunk (2, (int) frames);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < (int) frames; ++i)
            chunk.setSample (c, i, (float) std::sin (0.01 * i + c) * 0.5f);
    writer->writeFromAudioSampleBuffer (chunk, 0, (int) frames);
    return file;
}

const juce::XmlElement* valueOf (const juce::XmlElement& root, const char* parent, const char* key)
{
    auto* p = root.getChildByName (parent);
    return p != nullptr ? p->getChildByName (key) : nullptr;
}
} // namespace

TEST (StereoImport, TheSameRecordingTwiceMakesTwoPiecesWithTheDefaultMetadata)
{
    ImportWorld w;
    const auto source = w.recording ("Sonata take.wav");

    const auto first = ImportWorld::import (source, "Me");
    const auto second = ImportWorld::import (source, "Me");
    ASSERT_TRUE (first.succeeded()) << first.error;
    ASSERT_TRUE (second.succeeded()) << second.error;

    EXPECT_EQ (first.pieceFolder.getFileName(), "Sonata take.qnt");
    EXPECT_EQ (second.pieceFolder.getFileName(), "Sonata take(2).qnt");
    auto pieces = LibraryPaths::listPieces (true, "Me");
    pieces.sort (false);
    EXPECT_EQ (pieces.joinIntoString ("|"), "Sonata take|Sonata take(2)");
    EXPECT_EQ (LibraryPaths::listComposers (false), juce::StringArray());

    for (const auto& folder : { first.pieceFolder, second.pieceFolder })
    {
        EXPECT_EQ (w.everythingUnder (folder),
                   juce::StringArray ({ "Audio Files", "Audio Files/audio.wav", "Composer.png", "Contents", "Contents/PkgInfo",
                                        "QuinMeta.qntb" }));

        // The recording is stored as it came.
        juce::MemoryBlock copied, original;
        folder.getChildFile ("Audio Files/audio.wav").loadFileAsData (copied);
        source.loadFileAsData (original);
        EXPECT_EQ (copied, original);
        EXPECT_EQ (folder.getChildFile ("Contents/PkgInfo").loadFileAsString(), "BNDL");

        // The default document, with this composer, the user flag and mode 1: nothing of
        // any piece that happens to be open.
        const auto document = SafeXml::read (PieceDataManager::metadataFile (folder), SafeXml::Kind::metadata).root;
        ASSERT_NE (document, nullptr);
        EXPECT_EQ (valueOf (*document, "INSTALL", "ComposerFolder")->getStringAttribute ("value"), "Me");
        EXPECT_EQ (valueOf (*document, "INSTALL", "IsUserFile")->getStringAttribute ("value"), "1");
        EXPECT_EQ (valueOf (*document, "GLOBAL", "EncryptionType")->getStringAttribute ("value"), "1");
        EXPECT_EQ (valueOf (*document, "GLOBAL", "VOLUME_MULT")->getStringAttribute ("value"), "1");
        EXPECT_EQ (valueOf (*document, "GLOBAL", "PEAK")->getStringAttribute ("value"), "-1");
        ASSERT_NE (document->getChildByName ("BARS"), nullptr);
        EXPECT_EQ (document->getChildByName ("BARS")->getNumChildElements(), 0);
        EXPECT_EQ (document->getChildByName ("POSITIONS_INSTRUMENTS_GRID"), nullptr);
    }
}

TEST (StereoImport, NamesThatCannotBeFoldersAreRefusedBeforeAnythingIsMade)
{
    ImportWorld w;
    const auto source = w.recording ("take.wav");

    const juce::String refused[] = { "", "   ", ".", "..", "a/b", "../Elsewhere", "back\\slash", juce::String ("tab\there"),
                                     juce::String::repeatedString ("x", 300) };
    for (const auto& composer : refused)
    {
        StereoImport::Request request;
        EXPECT_NE (StereoImport::prepare (source, composer, request), "") << composer;
    }
    EXPECT_EQ (LibraryPaths::listComposers (true).size(), 0);

    // A recording whose name cannot be a piece folder is refused as well.
    const auto longName = w.recording (juce::String::repeatedString ("y", 250) + ".wav");
    StereoImport::Request request;
    EXPECT_NE (StereoImport::prepare (longName, "Me", request), "");

    // Surrounding spaces are not part of a name.
    ASSERT_EQ (StereoImport::prepare (source, "  Clara  ", request), "");
    EXPECT_EQ (request.composer, "Clara");
}

TEST (StereoImport, AFailedOrCancelledImportLeavesNothing)
{
    ImportWorld w;
    // Several chunks, so that a stop can come half-way through the copy.
    const auto source = w.recording ("long take.wav", 3 * (juce::int64) StereoImport::copyChunkBytes / 4);
    const auto notAudio = w.recordings.getChildFile ("notes.wav");
    notAudio.replaceWithText ("these are words, not sound");

    // A new composer folder goes with the cancelled piece; an existing one stays.
    for (bool composerExists : { false, true })
    {
        const juce::String composer = composerExists ? "Existing" : "Fresh";
        if (composerExists)
        {
            ASSERT_TRUE (ImportWorld::import (w.recording ("other.wav"), composer).succeeded());
        }

        int polls = 0;
        const auto cancelled = ImportWorld::import (source, composer, [&] { return ++polls > 2; });
        EXPECT_TRUE (cancelled.cancelled);
        EXPECT_FALSE (cancelled.succeeded());
        EXPECT_GT (polls, 2) << "the copy never asked whether to stop";
        EXPECT_EQ (LibraryPaths::composerFolder (true, composer, false).isDirectory(), composerExists);
        EXPECT_FALSE (LibraryPaths::pieceFolder ({ true, composer, "long take" }).exists());
    }
    EXPECT_EQ (LibraryPaths::listPieces (true, "Existing").joinIntoString ("|"), "other");

    const auto failed = ImportWorld::import (notAudio, "Fresh");
    EXPECT_FALSE (failed.succeeded());
    EXPECT_TRUE (failed.error.contains ("notes.wav")) << failed.error;
    EXPECT_FALSE (LibraryPaths::composerFolder (true, "Fresh", false).exists());

    // An AIFF whose comment chunk claims 65 535 comments in two bytes.
    const auto comments = w.recordings.getChildFile ("comments.aif");
    AiffChunks::write (comments, 44100, { AiffChunks::comments (65535, {}) });
    const auto refused = ImportWorld::import (comments, "Fresh");
    EXPECT_FALSE (refused.succeeded());
    EXPECT_TRUE (refused.error.contains ("comments.aif")) << refused.error;
    EXPECT_FALSE (LibraryPaths::composerFolder (true, "Fresh", false).exists());

    const auto missing = ImportWorld::import (w.recordings.getChildFile ("gone.wav"), "Fresh");
    EXPECT_FALSE (missing.succeeded());
    EXPECT_FALSE (LibraryPaths::composerFolder (true, "Fresh", false).exists());

    // A named pipe in a recording's place is refused before anything opens it: opening
    // it to read would wait for a writer that never comes.
    const auto pipe = w.recordings.getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    StereoImport::Request request;
    EXPECT_NE (StereoImport::prepare (pipe, "Fresh", request), "");
    EXPECT_FALSE (LibraryPaths::composerFolder (true, "Fresh", false).exists());
}

// The import never touches the open piece: an encoded piece keeps playing bit for bit
// while a recording is imported, and saving it afterwards keeps its own mode.
TEST (StereoImport, AnEncodedOpenPiecePlaysOnUnchangedDuringAnImport)
{
    ImportWorld w;
    InstrumentMapper::getInstance();
    const PieceId encoded { false, "Haydn", "Haydn_Symphony94_Andante" };
    const auto folder = LibraryPaths::pieceFolder (encoded);
    folder.getChildFile ("Audio Files").createDirectory();
    const auto plain = w.recording ("plain.wav", 4 * 44100);
    ASSERT_EQ (StoredAudioEncoder::encode (plain, folder.getChildFile ("Audio Files/001_a.wav"), 3), "");
    PieceDataManager::metadataFile (folder).replaceWithText (
        "<PIECE_DATA><GLOBAL><EncryptionType value=\"3\"/></GLOBAL><BARS/></PIECE_DATA>");

    GlobalPieceLoader loader;

    // Each render on an engine of its own, from the start of the piece.
    auto renderSeconds = [&] (int blocks) {
        PlaybackEngine engine;
        engine.setOfflineRendering (true);
        engine.prepare (512, 44100.0);
        loader.setEngine (&engine);
        loader.openPiece (encoded);
        engine.play();
        BlockHarness<PlaybackEngine> harness (engine, 512);
        std::vector<float> heard;
        for (int i = 0; i < blocks; ++i)
        {
            harness.block();
            heard.insert (heard.end(), harness.buffer.getReadPointer (0), harness.buffer.getReadPointer (0) + 512);
        }
        engine.unload();
        loader.setEngine (nullptr);
        return heard;
    };

    const auto alone = renderSeconds (200);
    ASSERT_GT (*std::max_element (alone.begin(), alone.end()), 0.1f) << "the reference render is silent";

    StereoImport::Result imported;
    std::thread worker ([&] {
        StereoImport::Request request;
        if (StereoImport::prepare (w.recording ("take.wav", 2 * 44100), "Me", request).isEmpty())
            imported = StereoImport::build (request, {});
    });
    const auto during = renderSeconds (200);
    worker.join();

    ASSERT_TRUE (imported.succeeded()) << imported.error;
    EXPECT_EQ (during, alone);
    EXPECT_EQ (loader.getEncryptionType(), 3);

    loader.saveCurrentPieceData();
    const auto saved = SafeXml::read (PieceDataManager::metadataFile (folder), SafeXml::Kind::metadata).root;
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (valueOf (*saved, "GLOBAL", "EncryptionType")->getStringAttribute ("value"), "3");
}

// A recording's name reaches the library through the one safe join: "~take" is refused
// (JUCE's own joins read a leading "~" as a home folder and put the piece outside the
// library while the import said it had worked), and any import that works lands inside.
TEST (StereoImport, ARecordingsNameNeverLeadsOutOfTheLibrary)
{
    ImportWorld w;
    const auto previous = juce::File::getCurrentWorkingDirectory();
    const auto elsewhere = w.home.root.getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());
    elsewhere.setAsCurrentWorkingDirectory();

    for (const juce::String name : { "~take.wav", "~.wav", "~~.wav", "take~.wav" })
    {
        const auto result = ImportWorld::import (w.recording (name), "Me");
        if (result.succeeded())
        {
            EXPECT_TRUE (result.pieceFolder.isAChildOf (LibraryPaths::userLibraryFolder())) << name << ": " << result.pieceFolder.getFullPathName();
        }
        else
        {
            EXPECT_TRUE (result.error.contains ("rename")) << name << ": " << result.error;
        }
    }
    EXPECT_TRUE (w.everythingUnder (elsewhere).isEmpty()) << w.everythingUnder (elsewhere).joinIntoString (", ");
    EXPECT_EQ (LibraryPaths::listPieces (true, "Me").joinIntoString ("|"), "take~");
    previous.setAsCurrentWorkingDirectory();
}

// A cancelled import removes its own piece, and its new composer folder only when nothing
// else arrived in it meanwhile (another import or installation for the same composer).
TEST (StereoImport, ACancelledImportRemovesOnlyWhatItMade)
{
    ImportWorld w;
    const auto source = w.recording ("long take.wav", 3 * (juce::int64) StereoImport::copyChunkBytes / 4);

    StereoImport::Request request;
    ASSERT_EQ (StereoImport::prepare (source, "Clara", request), "");
    bool stop = false;
    StereoImport::Progress progress;
    progress.shouldStop = [&] { return stop; };
    progress.setStatus = [&] (const juce::String& status) {
        if (status != "copying audio")
            return;
        // Meanwhile, another piece arrives in the composer folder this import made.
        const auto other = LibraryPaths::pieceFolder ({ true, "Clara", "Other take" });
        other.getChildFile ("Audio Files").createDirectory();
        other.getChildFile ("Audio Files/audio.wav").replaceWithText ("another recording");
        stop = true;
    };

    const auto result = StereoImport::build (request, progress);
    EXPECT_TRUE (result.cancelled);
    EXPECT_FALSE (LibraryPaths::pieceFolder ({ true, "Clara", "long take" }).exists());
    EXPECT_EQ (LibraryPaths::pieceFolder ({ true, "Clara", "Other take" }).getChildFile ("Audio Files/audio.wav").loadFileAsString(),
               "another recording");
    EXPECT_EQ (LibraryPaths::listPieces (true, "Clara").joinIntoString ("|"), "Other take");
}

// The player chooses a file's reader by its extension, while a recording is read by its
// content: a recording whose name does not say its format is stored under the extension of
// the format that read it, so the new piece plays.
TEST (StereoImport, TheStoredCopyIsNamedAfterTheFormatThatReadsIt)
{
    ImportWorld w;
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    struct Case
    {
        const char* recording;
        juce::AudioFormat& format;
        const char* stored;
    };
    const Case cases[] = {
        { "flac named wav.wav", flac, "audio.flac" },
        { "wav named flac.flac", wav, "audio.wav" },
        { "aiff named ogg.ogg", aiff, "audio.aiff" },
        { "aiff short.aif", aiff, "audio.aif" },
        { "flac upper.FLAC", flac, "audio.FLAC" },
        { "plain wav.wav", wav, "audio.wav" },
    };
    constexpr juce::int64 frames = 30000;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.recording);
        const auto source = writeWith (c.format, w.recordings.getChildFile (c.recording), frames);
        const auto result = ImportWorld::import (source, "Me");
        ASSERT_TRUE (result.succeeded()) << result.error;

        const auto audio = result.pieceFolder.getChildFile ("Audio Files");
        EXPECT_EQ (w.everythingUnder (audio), juce::StringArray (c.stored));
        juce::MemoryBlock copied, original;
        audio.getChildFile (c.stored).loadFileAsData (copied);
        source.loadFileAsData (original);
        EXPECT_EQ (copied, original) << "the recording is stored as it came";

        InstrumentTrack track (audio.getChildFile (c.stored), 1);
        EXPECT_TRUE (track.hasReader()) << track.getRefusal();
        EXPECT_EQ (track.getLength(), frames);
    }
}
