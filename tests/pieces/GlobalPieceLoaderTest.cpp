/*
 * Runs the piece loader with a real playback engine on generated piece folders, covering opening,
 * closing, deleting and finding the files of the open piece. Each test builds a World, which
 * connects loader, engine and listener, then writes a folder at the path LibraryPaths gives for an
 * id and hands that id to the loader. Results are read from the loader's state, the listener's
 * count, the engine's track count and the disk.
 */
#include <gtest/gtest.h>

#include "audio/InstrumentMapper.h"
#include "pieces/GlobalPieceLoader.h"
#include "pieces/LibraryPaths.h"
#include "pieces/PieceDataManager.h"
#include "transport/BarNavigator.h"
#include "audio/PlaybackEngine.h"
#include "pieces/PieceInfo.h"
#include "../support/GeneratedPiece.h"
#include "../support/ScopedHome.h"

namespace
{
// Counts change messages and can run a hook inside the callback, which lets a test look at the
// disk at the moment the loader reports. The tests read the count right after a call and run no
// message loop, so they rely on the loader notifying synchronously.
struct Listener : juce::ChangeListener
{
    std::function<void()> onChange;
    int calls = 0;
    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        ++calls;
        // Calling an empty std::function throws std::bad_function_call, and most tests set no
        // hook.
        if (onChange)
            onChange();
    }
};

juce::File makeLibraryPiece (const PieceId& id, int seconds = 2)
{
    return GeneratedPiece::writeSimplePiece (LibraryPaths::pieceFolder (id), seconds * 44100);
}

// The member order matters: home is built first, so it is in place before the engine and loader
// exist, and destroyed last, after both are gone.
struct World
{
    ScopedHome home;
    PlaybackEngine engine;
    GlobalPieceLoader loader;
    Listener listener;

    World()
    {
        InstrumentMapper::getInstance();
        engine.setOfflineRendering (true);
        // The same block size as the 512-sample buffers that the tests render.
        engine.prepare (512, 44100.0);
        // The loader is given the address of a member declared before it, so the engine outlives
        // the loader.
        loader.setEngine (&engine);
        loader.addChangeListener (&listener);
    }
    // The listener is declared last and so destroyed first. It has to be removed here, while both
    // objects live, or the loader would keep a pointer to a dead listener.
    ~World()
    {
        loader.removeChangeListener (&listener);
        engine.unload();
    }
};
} // namespace

TEST (GlobalPieceLoader, OpeningAndAVanishedFolder)
{
    World w;
    const PieceId id { false, "Brahms", "Brahms_Symphony1_Allegro" };
    const auto folder = makeLibraryPiece (id);

    w.loader.openPiece (id);
    EXPECT_TRUE (w.loader.isPieceOpen());
    EXPECT_EQ (w.listener.calls, 1);
    EXPECT_EQ (w.engine.getNumTracks(), 1);
    EXPECT_EQ (w.loader.getCurrentFolder(), folder.getFullPathName());

    const PieceId gone { false, "Brahms", "Removed_By_Someone_Else" };
    // Opening a missing folder still makes that id current and sends a change message, but the
    // piece does not count as open.
    w.loader.openPiece (gone);
    EXPECT_FALSE (w.loader.isPieceOpen());
    EXPECT_EQ (w.listener.calls, 2);
    EXPECT_EQ (w.loader.getCurrentPiece(), gone);
    EXPECT_EQ (w.loader.getCurrentFolder(), LibraryPaths::pieceFolder (gone).getFullPathName());
    EXPECT_EQ (w.engine.getNumTracks(), 1); // the previous tracks stay

    // Without an open piece these lookups give an empty File, even though getCurrentFolder still
    // names the missing folder.
    EXPECT_EQ (w.loader.resourceFolder (GlobalPieceLoader::score), juce::File());
    EXPECT_EQ (w.loader.mainScoreFile(), juce::File());

    // Closing is what unloads the tracks left from the first piece. It also clears the id and
    // sends the third message, after one for each of the two openings.
    w.loader.closePiece();
    EXPECT_EQ (w.engine.getNumTracks(), 0);
    EXPECT_TRUE (w.loader.getCurrentPiece().isEmpty());
    EXPECT_EQ (w.listener.calls, 3);
}

// Damaged pieces must still open, play and seek. The rendered samples are not compared, so after
// the open check a case passes by getting through the loops without a crash.
TEST (GlobalPieceLoader, PiecesThatOpenAsFarAsTheyCan)
{
    World w;
    struct Case
    {
        const char* name;
        // Receives the folder of a complete piece and damages one part of it before the loader
        // sees it.
        std::function<void (const juce::File&)> spoil;
    };
    const Case cases[] = {
        { "no audio folder", [] (const juce::File& f) { f.getChildFile ("Audio Files").deleteRecursively(); } },
        { "unreadable audio", [] (const juce::File& f) { f.getChildFile ("Audio Files/002_b.wav").replaceWithText ("garbage"); } },
        { "metadata not XML", [] (const juce::File& f) { f.getChildFile ("QuinMeta.qntb").replaceWithText ("\x01\x02 not xml"); } },
        { "bars descending", [] (const juce::File& f) {
              // The click positions fall from 88200 to 0 while the index rises from 1 to 2, so
              // code that expects ascending bars meets a negative bar length.
              f.getChildFile ("QuinMeta.qntb").replaceWithText (
                  "<PIECE_DATA><GLOBAL/><BARS><click sample=\"88200\" index=\"1\"/><click sample=\"0\" index=\"2\"/></BARS></PIECE_DATA>");
          } },
    };

    for (const auto& c : cases)
    {
        // The case name is also the piece name, so each case gets a fresh folder and no damage
        // carries over.
        const PieceId id { true, "Me", c.name };
        const auto folder = makeLibraryPiece (id);
        c.spoil (folder);
        w.loader.openPiece (id);
        EXPECT_TRUE (w.loader.isPieceOpen()) << c.name;
        w.engine.play();
        juce::AudioBuffer<float> block (2, 512);
        // 30 blocks of 512 are 15360 samples, about a third of a second at 44.1 kHz, so playback
        // is still inside the two-second piece when the seek comes.
        for (int i = 0; i < 30; ++i)
            w.engine.renderBlock (juce::AudioSourceChannelInfo (&block, 0, 512));
        // 88200 is the full length of the generated piece, so the seek lands on its very end. In
        // the case of descending bars it is also the position of the first click.
        w.engine.requestSeek (88200, false);
        for (int i = 0; i < 30; ++i)
            w.engine.renderBlock (juce::AudioSourceChannelInfo (&block, 0, 512));
    }
}

TEST (GlobalPieceLoader, DeletingTheOpenPieceUnloadsItFirst)
{
    World w;
    const PieceId first { false, "Mahler", "Mahler_Symphony5_Adagietto" };
    const PieceId second { false, "Mahler", "Mahler_Symphony1_Finale" };
    const auto firstFolder = makeLibraryPiece (first);
    makeLibraryPiece (second);
    w.loader.openPiece (first);

    bool folderWasThereWhenTold = false;
    // Runs inside deletePiece. The folder must still exist when listeners hear of the change, so
    // that they can let go of its files before these disappear.
    w.listener.onChange = [&] { folderWasThereWhenTold = firstFolder.isDirectory(); };
    w.loader.deletePiece (first);

    EXPECT_TRUE (folderWasThereWhenTold);
    EXPECT_FALSE (w.loader.isPieceOpen());
    EXPECT_EQ (w.engine.getNumTracks(), 0);
    EXPECT_FALSE (firstFolder.exists());
    // The composer folder stays as long as the second piece is in it.
    EXPECT_TRUE (LibraryPaths::composerFolder (false, "Mahler", false).isDirectory());

    w.listener.onChange = nullptr;
    // This piece was never opened, so deleting does not depend on the open state. It is the
    // composer's last one, and the composer folder goes with it.
    w.loader.deletePiece (second);
    EXPECT_FALSE (LibraryPaths::composerFolder (false, "Mahler", false).exists());
}

TEST (GlobalPieceLoader, DeletingRefusesPathsOutsideTheLibraries)
{
    World w;
    // The folder that an unchecked join would reach: from the store library Library/QuintaraLib,
    // the composer ".." and the piece "Victim" lead to Library/Victim.qnt.
    const auto outside = w.home.root.getChildFile ("Documents/Quintara/Library/Victim.qnt");
    outside.createDirectory();
    const auto precious = w.home.root.getChildFile ("precious");
    precious.createDirectory();

    // "x/../.." climbs to the same place as ".." but does not begin with dots, so checking only
    // the start of the name would miss it. The empty composer would put the piece directly into
    // the library folder.
    for (const auto& id : { PieceId { false, "..", "Victim" }, PieceId { false, "../..", "precious" },
                            PieceId { false, "x/../..", "Victim" }, PieceId { false, "", "Victim" } })
        w.loader.deletePiece (id);

    EXPECT_TRUE (outside.isDirectory());
    EXPECT_TRUE (precious.isDirectory());
}

TEST (GlobalPieceLoader, DeletingNeverFollowsALinkOutOfTheLibrary)
{
    World w;
    const auto outside = w.home.root.getChildFile ("outside");
    // The file that all three parts of this test must leave alone. Its folder is called Victim.qnt
    // so that a piece id can name it through a link.
    const auto precious = outside.getChildFile ("Victim.qnt/Audio Files/001_a.wav");
    precious.getParentDirectory().createDirectory();
    precious.replaceWithText ("the user's own recording");

    // A composer folder that is a link to a folder outside the library.
    const auto store = LibraryPaths::storeLibraryFolder();
    // In JUCE the object is the target and the argument is the link to create, so Linked in the
    // store library now points to outside.
    ASSERT_TRUE (outside.createSymbolicLink (store.getChildFile ("Linked"), true));
    // As plain text this path lies inside the library, but on disk Linked/Victim.qnt is the real
    // folder in outside. Comparing path strings alone would not notice.
    w.loader.deletePiece ({ false, "Linked", "Victim" });
    EXPECT_TRUE (precious.existsAsFile());
    // The link itself stays as well, since it stands in for a composer folder and is not the
    // piece.
    EXPECT_TRUE (store.getChildFile ("Linked").isSymbolicLink());

    // A piece folder that is a link: only the link goes, and the composer folder with it.
    const auto composer = LibraryPaths::composerFolder (false, "Real", true);
    ASSERT_TRUE (outside.getChildFile ("Victim.qnt").createSymbolicLink (composer.getChildFile ("Victim.qnt"), true));
    w.loader.deletePiece ({ false, "Real", "Victim" });
    EXPECT_TRUE (precious.existsAsFile());
    EXPECT_FALSE (composer.exists());

    // A link inside a real piece folder is removed, not followed.
    const PieceId piece { false, "Real", "Piece" };
    const auto folder = makeLibraryPiece (piece);
    ASSERT_TRUE (outside.createSymbolicLink (folder.getChildFile ("Resources"), true));
    w.loader.deletePiece (piece);
    EXPECT_FALSE (folder.exists());
    EXPECT_TRUE (precious.existsAsFile());
}

// Deleting the last piece also removes the composer folder if only empty folders and a composer
// picture remain, at whatever depth. A file of the user's or a link keeps it.
TEST (GlobalPieceLoader, AComposerFolderGoesOnlyWhenNothingOfTheUsersIsLeft)
{
    World w;
    struct Case
    {
        const char* name;
        // Puts the extra content beside the piece before the deletion.
        std::function<void (const juce::File& composer)> leave;
        bool folderRemains;
    };

    const Case cases[] = {
        { "nothing", [] (const juce::File&) {}, false },
        { "empty folders and a composer picture",
          [] (const juce::File& c) {
              // Creates Old along with Empty, and the picture on the next line needs Old to exist.
              c.getChildFile ("Old/Empty").createDirectory();
              c.getChildFile ("Old/Composer.png").replaceWithText ("png");
          },
          false },
        { "the user's notes", [] (const juce::File& c) { c.getChildFile ("notes.txt").replaceWithText ("mine"); }, true },
        { "the user's file deep down", [] (const juce::File& c) { c.getChildFile ("Old/Empty/take.wav").create(); }, true },
        { "a link", [&] (const juce::File& c) { w.home.root.createSymbolicLink (c.getChildFile ("home"), true); }, true },
    };

    for (const auto& c : cases)
    {
        // "Last" is the composer's only piece, so each deletion has to decide about the composer
        // folder.
        const PieceId id { true, c.name, "Last" };
        makeLibraryPiece (id);
        const auto composer = LibraryPaths::composerFolder (true, c.name, false);
        c.leave (composer);

        w.loader.deletePiece (id);
        EXPECT_FALSE (LibraryPaths::pieceFolder (id).exists()) << c.name;
        EXPECT_EQ (composer.exists(), c.folderRemains) << c.name;
    }
    // The link in the last case points to this folder, so a deletion that followed it would have
    // emptied the whole home.
    EXPECT_TRUE (w.home.root.isDirectory());
}

// A score is offered only if it is a regular file with a PDF extension in any letter case, has PDF
// content and lies in the score folder. For a link these rules apply to the target.
TEST (GlobalPieceLoader, OnlyAPdfInsideTheScoreFolderIsOffered)
{
    World w;
    const PieceId id { false, "Ravel", "Ravel_Bolero_Score" };
    const auto folder = makeLibraryPiece (id);
    w.loader.openPiece (id);
    const auto scores = w.loader.resourceFolder (GlobalPieceLoader::score);
    const auto outsidePdf = w.home.root.getChildFile ("elsewhere.pdf");
    outsidePdf.replaceWithText ("%PDF-1.4 elsewhere");

    struct Case
    {
        const char* name;
        std::function<void()> make;
        bool offered;
    };

    // Each refused case breaks one rule, for instance a shell script named score.pdf has the right
    // name but the wrong content. The last one shows that the target's name counts: score.pdf
    // leads to real PDF content, but in .real.bin.
    const Case cases[] = {
        { "a launcher", [&] { scores.getChildFile ("score.desktop").replaceWithText ("[Desktop Entry]\nExec=sh -c x"); }, false },
        { "a script named .pdf", [&] { scores.getChildFile ("score.pdf").replaceWithText ("#!/bin/sh\necho x"); }, false },
        { "a link to a PDF outside", [&] { outsidePdf.createSymbolicLink (scores.getChildFile ("score.pdf"), true); }, false },
        { "a folder named .pdf", [&] { scores.getChildFile ("score.pdf").createDirectory(); }, false },
        { "a PDF without the extension", [&] { scores.getChildFile ("score").replaceWithText ("%PDF-1.4"); }, false },
        { "a PDF", [&] { scores.getChildFile ("Score.PDF").replaceWithText ("%PDF-1.4 score"); }, true },
        { "a link to a PDF beside it", [&] {
              scores.getChildFile ("real.pdf").replaceWithText ("%PDF-1.4");
              scores.getChildFile ("real.pdf").createSymbolicLink (scores.getChildFile ("score.pdf"), true);
          }, true },
        { "a link named .pdf to a PDF named otherwise", [&] {
              scores.getChildFile (".real.bin").replaceWithText ("%PDF-1.4");
              scores.getChildFile (".real.bin").createSymbolicLink (scores.getChildFile ("score.pdf"), true);
          }, false },
    };

    for (const auto& c : cases)
    {
        // Emptied before each case, because a PDF left from an earlier one would be offered again.
        // Passing false removes links without following them, which keeps elsewhere.pdf.
        for (const auto& entry : juce::RangedDirectoryIterator (scores, false, "*", juce::File::findFilesAndDirectories))
            entry.getFile().deleteRecursively (false);
        c.make();

        const auto offered = w.loader.mainScoreFile();
        EXPECT_EQ (offered != juce::File(), c.offered) << c.name;
        if (c.offered)
        {
            EXPECT_TRUE (offered.isAChildOf (scores)) << c.name;
            // With a link beside its target the answer must be the real file, real.pdf, so that
            // the path handed out cannot be pointed elsewhere later by changing the link.
            EXPECT_FALSE (offered.isSymbolicLink()) << c.name;
        }
    }
    EXPECT_TRUE (folder.isDirectory());
}

TEST (GlobalPieceLoader, FoldersOfTheOpenPiece)
{
    World w;
    const PieceId id { false, "Ravel", "Ravel_Bolero_Full" };
    const auto folder = makeLibraryPiece (id);
    w.loader.openPiece (id);

    EXPECT_EQ (w.loader.mainScoreFile(), juce::File());
    EXPECT_TRUE (folder.getChildFile ("Resources/Partition").isDirectory());
    folder.getChildFile ("Resources/Partition/.hidden.pdf").create();
    EXPECT_EQ (w.loader.mainScoreFile(), juce::File());
    folder.getChildFile ("Resources/Partition/score.pdf").replaceWithText ("%PDF-1.7");
    EXPECT_EQ (w.loader.mainScoreFile(), folder.getChildFile ("Resources/Partition/score.pdf"));

    // The folder names on disk differ from the enum names: score is Partition, teachers is the
    // hidden .Teachers and user is User.
    EXPECT_EQ (w.loader.resourceFolder (GlobalPieceLoader::teachers), folder.getChildFile ("Resources/.Teachers"));
    EXPECT_EQ (w.loader.resourceFolder (GlobalPieceLoader::user), folder.getChildFile ("Resources/User"));
    EXPECT_EQ (w.loader.bookmarkFolder(), folder.getChildFile ("Bookmarks"));
    EXPECT_TRUE (folder.getChildFile ("Bookmarks").isDirectory());

    w.loader.saveCurrentPieceData();
    juce::String composer;
    // Starts as true, so the false expected below must have been read from the saved data.
    bool isUser = true;
    PieceDataManager store;
    EXPECT_TRUE (store.readInstallInfo (folder, composer, isUser));
    EXPECT_EQ (composer, "Ravel");
    EXPECT_FALSE (isUser);
}

TEST (GlobalPieceLoader, TheFirstPieceOpenedReadsItsDateAndVersion)
{
    // The piece information may not exist yet when the first piece opens.
    PieceInfo::deleteInstance();
    World w;
    const PieceId id { false, "Haydn", "Haydn_Symphony94_Andante" };
    const auto folder = makeLibraryPiece (id);
    // Written before openPiece, since the date and version are read while the piece opens. The
    // date comes back as the same text, "1792 2 23", without being parsed.
    folder.getChildFile ("QuinMeta.qntb").replaceWithText (
        "<PIECE_DATA><GLOBAL><DATE value=\"1792 2 23\"/><VERSION value=\"2.4\"/></GLOBAL></PIECE_DATA>");

    w.loader.openPiece (id);
    ASSERT_TRUE (w.loader.isPieceOpen());
    EXPECT_EQ (PieceInfo::getInstance()->date, "1792 2 23");
    EXPECT_EQ (PieceInfo::getInstance()->version, "2.4");
    // The metadata holds no size, so this figure has to come from the audio files.
    EXPECT_GT (PieceInfo::getInstance()->totalAudioBytes, 0);
}
