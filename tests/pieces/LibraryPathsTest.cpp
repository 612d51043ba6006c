/*
 * Checks how LibraryPaths turns composer and piece names into folders, refuses names that would
 * leave the library or fail on disk, lists what is there and splits store piece names. An empty
 * juce::File is the answer to a refused name, so callers have to test for it before using a path.
 * The functions for the fixed folders create them on demand, composerFolder does so only when
 * asked, and pieceFolder only works out a path.
 */
#include <gtest/gtest.h>

#include "pieces/LibraryPaths.h"
#include "../support/ScopedHome.h"

TEST (LibraryPaths, OneCallCreatesTheWholeFolderChain)
{
    ScopedHome home;
    const auto documents = home.root.getChildFile ("Documents");
    // Nothing exists before the first call, so the folders found below were made by asking for
    // them.
    EXPECT_FALSE (documents.getChildFile ("Quintara").exists());

    const auto userLibrary = LibraryPaths::userLibraryFolder();
    EXPECT_EQ (userLibrary, documents.getChildFile ("Quintara/Library/UserLib"));
    EXPECT_TRUE (userLibrary.isDirectory());

    EXPECT_EQ (LibraryPaths::storeLibraryFolder(), documents.getChildFile ("Quintara/Library/QuintaraLib"));
    EXPECT_EQ (LibraryPaths::bookmarkListsFolder(), documents.getChildFile ("Quintara/BookmarkLists"));
    EXPECT_TRUE (LibraryPaths::bookmarkListsFolder().isDirectory());
}

TEST (LibraryPaths, PieceFoldersAndTheirEmptyForms)
{
    ScopedHome home;
    const auto store = LibraryPaths::storeLibraryFolder();

    EXPECT_EQ (LibraryPaths::pieceFolder ({ false, "Beethoven", "Beethoven_Symphony3_Scherzo" }),
               store.getChildFile ("Beethoven/Beethoven_Symphony3_Scherzo.qnt"));
    EXPECT_EQ (LibraryPaths::pieceFolder ({ true, "Me", "My take" }),
               LibraryPaths::userLibraryFolder().getChildFile ("Me/My take.qnt"));
    // An empty part gives no path at all. Joining it anyway would yield the library or composer
    // folder with a nameless ".qnt" in it.
    EXPECT_EQ (LibraryPaths::pieceFolder ({ false, "", "Piece" }), juce::File());
    EXPECT_EQ (LibraryPaths::pieceFolder ({ false, "Composer", "" }), juce::File());
    // Asking for a Beethoven piece above has not created the composer folder.
    EXPECT_FALSE (store.getChildFile ("Beethoven").exists());

    // The last argument decides about creation: false only gives the path, true also makes the
    // folder.
    EXPECT_FALSE (LibraryPaths::composerFolder (false, "Mozart", false).exists());
    EXPECT_TRUE (LibraryPaths::composerFolder (false, "Mozart", true).isDirectory());
    EXPECT_EQ (LibraryPaths::displayName ({ false, "Mozart", "Requiem" }), "Mozart / Requiem");
}

TEST (LibraryPaths, HostileNamesNeverLeaveTheLibrary)
{
    ScopedHome home;
    const auto library = LibraryPaths::libraryFolder();

    // Each name is tried as composer and as piece, in both libraries. Here it may be refused or
    // turned into a path inside the library; the names that must be refused are checked after the
    // loop.
    for (const char* name : { "..", ".", "", "../../outside", "a/b", "a\\b", "/etc", "..\\..\\x", "sub/..", "~/x", "~", "~root" })
    {
        for (bool isUser : { false, true })
        {
            const auto composer = LibraryPaths::composerFolder (isUser, name, true);
            if (composer != juce::File())
            {
                EXPECT_TRUE (composer.isAChildOf (library)) << name;
            }

            for (const auto& id : { PieceId { isUser, name, "Piece" }, PieceId { isUser, "Composer", name } })
            {
                const auto piece = LibraryPaths::pieceFolder (id);
                if (piece != juce::File())
                {
                    EXPECT_TRUE (piece.isAChildOf (library)) << name;
                }
            }
        }
    }

    EXPECT_EQ (LibraryPaths::composerFolder (false, "..", true), juce::File());
    EXPECT_EQ (LibraryPaths::composerFolder (false, "../../outside", true), juce::File());
    EXPECT_EQ (LibraryPaths::pieceFolder ({ false, "Composer", "../../../x" }), juce::File());
    EXPECT_FALSE (home.root.getChildFile ("Documents/outside").exists());
    EXPECT_FALSE (home.root.getChildFile ("outside").exists());

    // Names that merely look odd stay inside and work; a leading "~", which JUCE's own
    // joins read as a home folder, is refused outright.
    EXPECT_TRUE (LibraryPaths::composerFolder (false, "..Dvorak", true).isAChildOf (library));
    EXPECT_EQ (LibraryPaths::composerFolder (false, "~", true), juce::File());
    EXPECT_EQ (LibraryPaths::composerFolder (false, "~root", true), juce::File());
    EXPECT_EQ (LibraryPaths::pieceFolder ({ false, "Bach", "~root" }), juce::File());
}

// A name may take 255 bytes in UTF-8, and a piece needs 4 of them for ".qnt", which leaves 251. So
// 252 bytes work for a composer but not for a piece, which would need 256.
TEST (LibraryPaths, NamesThatWouldFailOnDiskAreRefused)
{
    ScopedHome home;
    // The letter is ASCII, so the number of characters is also the number of bytes.
    const auto bytes = [] (int count) { return juce::String::repeatedString ("a", count); };
    const auto eAcute = juce::String::fromUTF8 ("\xc3\xa9"); // two bytes in UTF-8

    struct Case
    {
        const char* name;
        juce::String text;
        // Whether the text is accepted as a composer name and as a piece name; the two differ only
        // through the length of ".qnt".
        bool composer, piece;
    };

    // The limit counts bytes, not letters: 128 two-byte letters make 256 and are refused, while
    // 125 of them and one "a" make 251 and fit both uses. Control characters are refused anywhere
    // in a name, including the C1 range, but blanks around a name are not.
    const Case cases[] = {
        { "blanks only", "   ", false, false },
        { "tab and newline only", "\t\n", false, false },
        { "line feed inside", "Bach\nBrahms", false, false },
        { "escape inside", "Bach\x1b[31m", false, false },
        { "delete inside", "Bach\x7f", false, false },
        { "C1 control inside", "Bach" + juce::String::charToString (0x85), false, false },
        { "255 bytes", bytes (255), true, false },
        { "251 bytes, 255 with .qnt", bytes (251), true, true },
        { "252 bytes", bytes (252), true, false },
        { "256 bytes", bytes (256), false, false },
        { "128 two-byte letters", juce::String::repeatedString (eAcute, 128), false, false },
        { "125 two-byte letters and a", juce::String::repeatedString (eAcute, 125) + "a", true, true },
        { "blanks around a name", "  Bach  ", true, true },
        { "accents", juce::String::fromUTF8 ("Dvo\xc5\x99\xc3\xa1k"), true, true },
    };

    for (const auto& c : cases)
    {
        const auto composer = LibraryPaths::composerFolder (false, c.text, true);
        EXPECT_EQ (composer != juce::File(), c.composer) << c.name;
        if (c.composer)
        {
            EXPECT_TRUE (composer.isDirectory()) << c.name;
        }

        const auto piece = LibraryPaths::pieceFolder ({ false, "Composer", c.text });
        EXPECT_EQ (piece != juce::File(), c.piece) << c.name;
        if (c.piece)
        {
            // pieceFolder creates nothing, so the folder is made here to prove that the file
            // system takes a name of the accepted length.
            EXPECT_TRUE (piece.createDirectory().wasOk()) << c.name;
        }
    }
}

TEST (LibraryPaths, ListingComposersAndPieces)
{
    ScopedHome home;
    const auto composer = LibraryPaths::composerFolder (false, "Brahms", true);
    composer.getChildFile ("Brahms_Symphony1_Allegro.qnt").createDirectory();
    // A plain file, yet listed as a piece below: listing goes by the .qnt ending and not by the
    // kind of entry. The folder Notes has no such ending and is left out.
    composer.getChildFile ("Stray.qnt").create();
    composer.getChildFile ("Notes").createDirectory();
    composer.getChildFile ("readme.txt").create();
    LibraryPaths::composerFolder (false, "Empty", true);
    LibraryPaths::composerFolder (false, ".Hidden", true);

    auto composers = LibraryPaths::listComposers (false);
    // The order in which a directory is read is not defined, so the lists are sorted before they
    // are compared.
    composers.sort (false);
    EXPECT_EQ (composers, juce::StringArray ({ ".Hidden", "Brahms", "Empty" }));

    auto pieces = LibraryPaths::listPieces (false, "Brahms");
    pieces.sort (false);
    EXPECT_EQ (pieces, juce::StringArray ({ "Brahms_Symphony1_Allegro", "Stray" }));

    EXPECT_TRUE (LibraryPaths::listPieces (false, "Nobody").isEmpty());
    // Listing an unknown composer must not create a folder for it.
    EXPECT_FALSE (LibraryPaths::composerFolder (false, "Nobody", false).exists());
    EXPECT_TRUE (LibraryPaths::listPieces (true, "Brahms").isEmpty());
}

// A name needs at least three parts between underscores, otherwise every field stays empty. A
// fourth part becomes the score information and later ones are dropped, so "1862" is lost. Empty
// parts count, so "Beethoven__Scherzo" has an empty title and the detail "Scherzo".
TEST (LibraryPaths, SplittingStorePieceNames)
{
    struct Case
    {
        const char* name;
        const char* composer;
        const char* title;
        const char* detail;
        const char* scoreInfo;
    };

    const Case cases[] = {
        { "Beethoven_Symphony3", "", "", "", "" },
        { "Beethoven", "", "", "", "" },
        { "", "", "", "", "" },
        { "Beethoven_Symphony3_Scherzo", "Beethoven", "Symphony3", "Scherzo", "" },
        { "Beethoven_Symphony3_Scherzo_Breitkopf", "Beethoven", "Symphony3", "Scherzo", "Breitkopf" },
        { "Beethoven_Symphony3_Scherzo_Breitkopf_1862", "Beethoven", "Symphony3", "Scherzo", "Breitkopf" },
        { "Beethoven__Scherzo", "Beethoven", "", "Scherzo", "" },
    };

    for (const auto& c : cases)
    {
        const auto parts = LibraryPaths::splitPieceName (c.name);
        EXPECT_EQ (parts.composer, c.composer) << c.name;
        EXPECT_EQ (parts.title, c.title) << c.name;
        EXPECT_EQ (parts.detail, c.detail) << c.name;
        EXPECT_EQ (parts.scoreInfo, c.scoreInfo) << c.name;
    }
}
