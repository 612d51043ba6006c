/*
 * Checks how a piece folder's metadata file is loaded, saved and defended against bad input, along
 * with the composer picture beside it and the text forms of piece ids and dates. The store holds
 * pointers to registered variables: a load writes through them and a save reads them back, so the
 * tests set and inspect plain fields. Bars take another way, through the BarNavigator singleton
 * that the tests share, and the stage positions go through a registered GridPositions object. That
 * object has to be unregistered before it is destroyed. The last test runs loads and saves on a
 * worker thread while the message thread dispatches.
 */
#include <gtest/gtest.h>

#include "resources/Resources.h"
#include "pieces/PieceDataManager.h"
#include "pieces/PieceId.h"
#include "pieces/PieceInfo.h"
#include "transport/BarNavigator.h"
#include "../support/HostilePng.h"

#include <atomic>
#include <thread>

namespace
{
struct TempFolder
{
    // createTempFile only picks a name that is not in use and creates nothing, so the constructor
    // has to make the directory.
    juce::File folder = juce::File::createTempFile ("piece.qnt");
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
};

// A store with every value the application registers, as after start-up.
struct FullStore
{
    // The constructor gives this store the addresses of the members below, so those fields are the
    // live values that a load changes and a save writes out.
    PieceDataManager store;
    int encryptionType = 1;
    juce::String descriptionEn, descriptionFr, userTop, date { "2016 5 24" }, version { "1.0" };

    FullStore()
    {
        // The order of registration does not decide the order in the file: DATE is registered
        // after PIECE_DESCRIPTION_USER_TOP but is saved before it.
        store.registerIntValue ("EncryptionType", &encryptionType);
        store.registerStringValue ("COMPOSER_DESCRIPTION_EN", &descriptionEn);
        store.registerStringValue ("COMPOSER_DESCRIPTION_FR", &descriptionFr);
        store.registerStringValue ("PIECE_DESCRIPTION_USER_TOP", &userTop);
        store.registerStringValue ("DATE", &date);
        store.registerStringValue ("VERSION", &version);
        // The navigator is shared by the whole process, so without this the bars of an earlier
        // test would leak into the next one and into its saved file.
        BarNavigator::getInstance()->loadBars (nullptr);
    }

    void writeMetadata (const juce::File& folder, const juce::String& text)
    {
        PieceDataManager::metadataFile (folder).replaceWithText (text);
    }
};

// Takes the file as one raw block instead of parsing it, so line ends, indentation and escaping
// all count in the comparison.
juce::String bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block.toString();
}
} // namespace

TEST (PieceDataManager, SavesTheExactBytesOfTheFormat)
{
    TempFolder piece;
    FullStore full;
    // 0.8 has no exact float form. The nearest float, written with twenty digits, is the
    // 0.80000001192092895508 expected below, while the exact 1.0f comes out as a plain 1.
    full.store.getPieceValues().peak = 0.8f;
    full.store.getPieceValues().volumeMult = 1.0f;
    full.store.getPieceValues().muteKeyboards2 = -3;
    // Holds the characters that need escaping inside an attribute, so the expected text has &amp;,
    // &quot;, &lt; and &gt; in their place.
    full.descriptionEn = "Ludwig & \"Louis\" <van> Beethoven";
    full.store.setInstallInfo ("Beethoven", false);
    // The store has no bars of its own: it writes those the navigator holds at the moment of
    // saving, so they must be loaded before savePiece.
    const auto bars = juce::parseXML ("<BARS><click sample=\"0\" index=\"0\"/><click sample=\"88200\" index=\"1\"/></BARS>");
    BarNavigator::getInstance()->loadBars (bars.get());

    full.store.savePiece (piece.folder);

    // Within GLOBAL the integers come first, then the floats, then the strings, each group sorted
    // by name. Empty strings are still written, and lines end in CRLF, including the blank one
    // after the declaration.
    const juce::String expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "\r\n"
        "<PIECE_DATA>\r\n"
        "  <GLOBAL>\r\n"
        "    <EncryptionType value=\"1\"/>\r\n"
        "    <MUTE_KEYBOARDS_1 value=\"0\"/>\r\n"
        "    <MUTE_KEYBOARDS_2 value=\"-3\"/>\r\n"
        "    <PEAK value=\"0.80000001192092895508\"/>\r\n"
        "    <VOLUME_MULT value=\"1\"/>\r\n"
        "    <COMPOSER_DESCRIPTION_EN value=\"Ludwig &amp; &quot;Louis&quot; &lt;van&gt; Beethoven\"/>\r\n"
        "    <COMPOSER_DESCRIPTION_FR value=\"\"/>\r\n"
        "    <DATE value=\"2016 5 24\"/>\r\n"
        "    <PIECE_DESCRIPTION_USER_TOP value=\"\"/>\r\n"
        "    <VERSION value=\"1.0\"/>\r\n"
        "  </GLOBAL>\r\n"
        "  <BARS>\r\n"
        "    <click sample=\"0\" index=\"0\"/>\r\n"
        "    <click sample=\"88200\" index=\"1\"/>\r\n"
        "  </BARS>\r\n"
        "  <INSTALL>\r\n"
        "    <ComposerFolder value=\"Beethoven\"/>\r\n"
        "    <IsUserFile value=\"0\"/>\r\n"
        "  </INSTALL>\r\n"
        "</PIECE_DATA>\r\n";

    EXPECT_EQ (bytesOf (PieceDataManager::metadataFile (piece.folder)), expected);
}

TEST (PieceDataManager, FloatsAreWrittenWithTwentySignificantDigits)
{
    // The digits count from the first non-zero one and trailing zeros are dropped. 0.1f shows its
    // rounding error in the last places, whereas 0.5f and 1234.5f are exact in binary and stay
    // short.
    const std::pair<float, const char*> cases[] = {
        { 0.8f, "0.80000001192092895508" }, { 0.1f, "0.10000000149011611938" }, { 1.0f, "1" }, { -1.0f, "-1" },
        { 0.5f, "0.5" }, { 1234.5f, "1234.5" },
    };

    for (auto [value, text] : cases)
    {
        TempFolder piece;
        // A store with nothing registered is enough here, because PEAK belongs to the piece values
        // that the store handles itself.
        PieceDataManager store;
        store.getPieceValues().peak = value;
        store.savePiece (piece.folder);
        const auto xml = juce::parseXML (PieceDataManager::metadataFile (piece.folder));
        EXPECT_EQ (xml->getChildByName ("GLOBAL")->getChildByName ("PEAK")->getStringAttribute ("value"), text) << value;
    }
}

TEST (PieceDataManager, LoadingRules)
{
    TempFolder piece;
    FullStore full;
    full.store.getPieceValues().peak = 0.25f;
    full.store.getPieceValues().volumeMult = 2.0f;
    full.descriptionEn = "from the previous piece";
    // Differs from the default of 1, so a value that was kept can be told from one that was reset.
    full.encryptionType = 3;

    // Each element tests one rule: PEAK and the English description are missing, EncryptionType
    // has no value, UNKNOWN and EXTRA are names the store does not know, and the number has
    // leading spaces and trailing letters.
    full.writeMetadata (piece.folder,
                        "<PIECE_DATA><GLOBAL>"
                        "<VOLUME_MULT value=\"0.5\"/><UNKNOWN value=\"x\"/><EncryptionType/>"
                        "<COMPOSER_DESCRIPTION_FR value=\"Compositeur\"/><DATE value=\"2020 0 1\"/>"
                        "<MUTE_KEYBOARDS_1 value=\"  -12abc\"/>"
                        "</GLOBAL><EXTRA/><BARS><click sample=\"100\" index=\"1\"/></BARS></PIECE_DATA>");
    full.store.loadPiece (piece.folder);

    EXPECT_FLOAT_EQ (full.store.getPieceValues().peak, 0.25f);       // missing number keeps its value
    EXPECT_FLOAT_EQ (full.store.getPieceValues().volumeMult, 0.5f);
    EXPECT_EQ (full.encryptionType, 3);                               // present without a value: kept
    // Leading spaces are skipped and reading stops at the first character that is not a digit, so
    // "  -12abc" gives -12.
    EXPECT_EQ (full.store.getPieceValues().muteKeyboards1, -12);
    EXPECT_EQ (full.descriptionEn, "");                               // missing string becomes empty
    EXPECT_EQ (full.descriptionFr, "Compositeur");
    EXPECT_EQ (full.date, "2020 0 1");
    EXPECT_EQ (BarNavigator::getInstance()->getNumBars(), 1);

    // Saving right after loading: canonical order, unknown elements gone.
    full.store.savePiece (piece.folder);
    const auto saved = juce::parseXML (PieceDataManager::metadataFile (piece.folder));
    juce::StringArray order, rootOrder;
    for (auto* child : saved->getChildByName ("GLOBAL")->getChildIterator())
        order.add (child->getTagName());
    for (auto* child : saved->getChildIterator())
        rootOrder.add (child->getTagName());
    EXPECT_EQ (order.joinIntoString (" "),
               "EncryptionType MUTE_KEYBOARDS_1 MUTE_KEYBOARDS_2 PEAK VOLUME_MULT COMPOSER_DESCRIPTION_EN "
               "COMPOSER_DESCRIPTION_FR DATE PIECE_DESCRIPTION_USER_TOP VERSION");
    // INSTALL is written although the loaded file had none. There is no stage element, since
    // neither the file nor a registered grid supplied one.
    EXPECT_EQ (rootOrder.joinIntoString (" "), "GLOBAL BARS INSTALL");
}

TEST (PieceDataManager, AFileWithoutGlobalChangesNothingNotEvenTheBars)
{
    TempFolder piece;
    FullStore full;
    // Two bars, so that applying the empty BARS element of the file below would show as a drop
    // from 2 to 0.
    const auto bars = juce::parseXML ("<BARS><click sample=\"0\" index=\"1\"/><click sample=\"5\" index=\"2\"/></BARS>");
    BarNavigator::getInstance()->loadBars (bars.get());
    full.descriptionEn = "kept";
    full.store.getPieceValues().peak = 0.3f;

    // The file is well-formed and has a BARS element, but without GLOBAL the load must stop before
    // it reaches the bars.
    full.writeMetadata (piece.folder, "<PIECE_DATA><BARS/><INSTALL/></PIECE_DATA>");
    full.store.loadPiece (piece.folder);

    EXPECT_EQ (full.descriptionEn, "kept");
    EXPECT_FLOAT_EQ (full.store.getPieceValues().peak, 0.3f);
    EXPECT_EQ (BarNavigator::getInstance()->getNumBars(), 2);
}

TEST (PieceDataManager, BadFilesLeaveEverythingAndWriteNothing)
{
    // About 17 million opening tags with no closing one, each a level deeper than the last. A
    // parser that calls itself for each level would run out of stack, so this input must be turned
    // away without following the nesting.
    const juce::String fiftyMegabytes = juce::String::repeatedString ("<x>", 50 * 1024 * 1024 / 3);
    // The first entry stands for a missing file and the second for an empty one. The fourth is cut
    // off after a readable PEAK of 0.9, which must not be applied: the value has to stay 0.3.
    const juce::String cases[] = {
        {}, "", "\x01\x02\x03\xff binary", "<PIECE_DATA><GLOBAL><PEAK value=\"0.9\"/>", "not xml", fiftyMegabytes,
    };

    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        TempFolder piece;
        FullStore full;
        full.descriptionEn = "kept";
        full.store.getPieceValues().peak = 0.3f;
        // Case 0 writes no file, so it covers a folder without metadata.
        if (i > 0)
            full.writeMetadata (piece.folder, cases[i]);
        // Compared again after both reading calls, to show that neither of them rewrites a file it
        // could not use.
        const auto before = PieceDataManager::metadataFile (piece.folder).getLastModificationTime();

        full.store.loadPiece (piece.folder);
        EXPECT_EQ (full.descriptionEn, "kept") << i;
        EXPECT_FLOAT_EQ (full.store.getPieceValues().peak, 0.3f) << i;

        // Marker values: when readInstallInfo returns false, the caller's variables must be left
        // as they were.
        juce::String composer = "unchanged";
        bool isUser = false;
        EXPECT_FALSE (full.store.readInstallInfo (piece.folder, composer, isUser)) << i;
        EXPECT_EQ (composer, "unchanged");
        EXPECT_EQ (PieceDataManager::metadataFile (piece.folder).getLastModificationTime(), before) << i;
        // For case 0 this also shows that reading does not create the missing file.
        EXPECT_EQ (PieceDataManager::metadataFile (piece.folder).exists(), i > 0) << i;
    }
}

TEST (PieceDataManager, InstallInformation)
{
    struct Case
    {
        const char* text;
        const char* composer;
        bool isUser;
    };

    // A readable root is enough for success. Inside INSTALL a missing folder name becomes empty
    // and a missing IsUserFile counts as true, as "yes" does. Without INSTALL the call still
    // succeeds but leaves both outputs alone.
    const Case cases[] = {
        { "<PIECE_DATA><INSTALL><ComposerFolder value=\"Mahler\"/><IsUserFile value=\"0\"/></INSTALL></PIECE_DATA>", "Mahler", false },
        { "<PIECE_DATA><INSTALL><ComposerFolder value=\"\"/><IsUserFile value=\"1\"/></INSTALL></PIECE_DATA>", "", true },
        { "<PIECE_DATA><INSTALL><IsUserFile value=\"yes\"/></INSTALL></PIECE_DATA>", "", true },
        { "<PIECE_DATA><INSTALL><ComposerFolder value=\"Ravel\"/></INSTALL></PIECE_DATA>", "Ravel", true },
        { "<PIECE_DATA/>", "caller's", false },
    };

    for (const auto& c : cases)
    {
        TempFolder piece;
        PieceDataManager store;
        PieceDataManager::metadataFile (piece.folder).replaceWithText (c.text);
        juce::String composer = "caller's";
        // Starts as false, so the true expected for a missing IsUserFile can only have come from
        // the call.
        bool isUser = false;
        EXPECT_TRUE (store.readInstallInfo (piece.folder, composer, isUser)) << c.text;
        EXPECT_EQ (composer, c.composer) << c.text;
        EXPECT_EQ (isUser, c.isUser) << c.text;
    }
}

TEST (PieceDataManager, TheGridElementSurvivesALoadAndASave)
{
    TempFolder piece;
    FullStore full;
    full.writeMetadata (piece.folder, "<PIECE_DATA><GLOBAL/><POSITIONS_INSTRUMENTS_GRID>"
                                      "<INSTRUMENT code=\"INSTRUMENT_001\" pos=\"4 8\" hide=\"0\"/>"
                                      "</POSITIONS_INSTRUMENTS_GRID></PIECE_DATA>");
    // No grid is registered yet, so the store itself has to hold on to the element between the
    // load and the save.
    full.store.loadPiece (piece.folder);
    full.store.savePiece (piece.folder);

    auto saved = juce::parseXML (PieceDataManager::metadataFile (piece.folder));
    auto* grid = saved->getChildByName ("POSITIONS_INSTRUMENTS_GRID");
    ASSERT_NE (grid, nullptr);
    EXPECT_EQ (grid->getChildByName ("INSTRUMENT")->getStringAttribute ("pos"), "4 8");

    // Once the stage grid registers, it is handed what was kept and writes its own.
    struct Grid : PieceDataManager::GridPositions
    {
        juce::String applied;
        void applyPositions (const juce::XmlElement& e) override { applied = e.getChildElement (0)->getStringAttribute ("pos"); }
        std::unique_ptr<juce::XmlElement> createPositionsXml() override
        {
            return juce::parseXML ("<POSITIONS_INSTRUMENTS_GRID><INSTRUMENT code=\"INSTRUMENT_002\" pos=\"1 1\"/></POSITIONS_INSTRUMENTS_GRID>");
        }
        void applyStandardSeating() override { applied = "standard"; }
    } stage;
    // Registering hands over the kept element at once, with no further load, so the position is
    // already there on the next line.
    full.store.setGridPositions (&stage);
    EXPECT_EQ (stage.applied, "4 8");
    // From here the registered grid is the source: its INSTRUMENT_002 replaces the INSTRUMENT_001
    // that the store had kept.
    full.store.savePiece (piece.folder);
    saved = juce::parseXML (PieceDataManager::metadataFile (piece.folder));
    EXPECT_EQ (saved->getChildByName ("POSITIONS_INSTRUMENTS_GRID")->getChildByName ("INSTRUMENT")->getStringAttribute ("code"),
               "INSTRUMENT_002");
    // The local stage is destroyed before the store, which must not be left with a pointer to it.
    full.store.setGridPositions (nullptr);
}

// A piece that stores no stage is seated as an orchestra sits, and saving it (its text
// edited, say) writes no stage into it; a piece that stores one gets its own back.
TEST (PieceDataManager, APieceWithoutAStageGetsTheStandardSeatingAndKeepsNoStage)
{
    TempFolder bare, arranged;
    FullStore full;
    full.writeMetadata (bare.folder, "<PIECE_DATA><GLOBAL/></PIECE_DATA>");
    full.writeMetadata (arranged.folder, "<PIECE_DATA><GLOBAL/><POSITIONS_INSTRUMENTS_GRID>"
                                         "<INSTRUMENT code=\"INSTRUMENT_001\" pos=\"4 8\" hide=\"0\"/>"
                                         "</POSITIONS_INSTRUMENTS_GRID></PIECE_DATA>");
    struct Grid : PieceDataManager::GridPositions
    {
        juce::StringArray calls;
        void applyPositions (const juce::XmlElement& e) override { calls.add (e.getChildElement (0)->getStringAttribute ("pos")); }
        std::unique_ptr<juce::XmlElement> createPositionsXml() override
        {
            // This grid offers an element whenever it is asked, so a saved file without one shows
            // that the store chose to leave it out.
            return juce::parseXML ("<POSITIONS_INSTRUMENTS_GRID><INSTRUMENT code=\"INSTRUMENT_002\" pos=\"1 1\"/></POSITIONS_INSTRUMENTS_GRID>");
        }
        void applyStandardSeating() override { calls.add ("standard"); }
    } stage;
    full.store.setGridPositions (&stage);

    // The bare piece comes round again after the arranged one, to show that a stage does not carry
    // over. It also reads back the file saved in the first round: had a stage been written there,
    // the third load would apply "1 1".
    for (const auto& [folder, applied, stored] : { std::tuple { bare.folder, "standard", false },
                                                   std::tuple { arranged.folder, "4 8", true },
                                                   std::tuple { bare.folder, "standard", false } })
    {
        // Drops what registration or the previous round recorded, so the joined text below shows
        // the calls of this load alone.
        stage.calls.clear();
        full.store.loadPiece (folder);
        EXPECT_EQ (stage.calls.joinIntoString ("|"), applied);
        ASSERT_TRUE (full.store.savePiece (folder));
        const auto saved = juce::parseXML (PieceDataManager::metadataFile (folder));
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->getChildByName ("POSITIONS_INSTRUMENTS_GRID") != nullptr, stored) << applied;
    }
    full.store.setGridPositions (nullptr);
}

TEST (PieceDataManager, ComposerPictures)
{
    TempFolder piece;
    PieceDataManager store;
    const auto destination = piece.folder.getChildFile ("Composer.png");

    // Without a chosen picture the default one is written.
    store.writeComposerPicture (destination);
    int size = 0;
    getNamedResource ("defaultComposer_png", size);
    EXPECT_EQ (destination.getSize(), size);

    juce::Image red (juce::Image::RGB, 8, 8, true);
    red.clear (red.getBounds(), juce::Colours::red);
    const auto chosen = piece.folder.getChildFile ("chosen.png");
    {
        // The inner scope closes the stream, so the PNG is completely written before the store
        // reads it and its size is compared.
        juce::FileOutputStream out (chosen);
        juce::PNGImageFormat().writeImageToStream (red, out);
    }
    store.setPendingPicture (chosen.getFullPathName());
    // The chosen picture is visible as soon as it is pending, before anything is saved.
    EXPECT_EQ (store.getComposerPicture().getWidth(), 8);
    store.savePieceWithPicture (piece.folder);
    EXPECT_EQ (destination.getSize(), chosen.getSize());

    // The pending picture was used up: the next piece gets the default again.
    TempFolder other;
    store.writeComposerPicture (other.folder.getChildFile ("Composer.png"));
    EXPECT_EQ (other.folder.getChildFile ("Composer.png").getSize(), size);

    // A folder without a picture keeps the previous one; an undecodable one gives none.
    TempFolder bare;
    store.loadComposerPicture (bare.folder);
    // Still the red 8-pixel picture: saving used up the pending choice but not the picture being
    // shown, and a folder without Composer.png does not replace it.
    EXPECT_EQ (store.getComposerPicture().getWidth(), 8);
    bare.folder.getChildFile ("Composer.png").replaceWithText ("not a picture");
    store.loadComposerPicture (bare.folder);
    EXPECT_FALSE (store.getComposerPicture().isValid());
}

TEST (PieceDataManager, HostileComposerPicturesNeverReachADecoder)
{
    const auto defaultPicture = PieceDataManager::defaultComposerPicture();
    ASSERT_TRUE (defaultPicture.isValid());

    enum Shows { theDefault, none };
    // Oversized dimensions lead to the default picture, while data that cannot be decoded leads to
    // none. 4097 x 2 is only 8194 pixels and is still refused, so the length of a side counts and
    // not just the area.
    const std::tuple<const char*, HostilePng::Bytes, Shows> cases[] = {
        { "declares 100000 x 100000", HostilePng::declaring (100000, 100000), theDefault },
        { "declares 4097 x 2", HostilePng::declaring (4097, 2), theDefault },
        { "header fine, data not deflate", HostilePng::declaring (8, 8, { 'j', 'u', 'n', 'k' }), none },
        { "signature only", { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a }, none },
    };

    for (const auto& [name, bytes, shows] : cases)
    {
        TempFolder piece;
        PieceDataManager store;
        HostilePng::write (piece.folder.getChildFile ("Composer.png"), bytes);

        store.loadComposerPicture (piece.folder);
        const auto picture = store.getComposerPicture();
        if (shows == theDefault)
        {
            EXPECT_EQ (picture.getWidth(), defaultPicture.getWidth()) << name;
            EXPECT_EQ (picture.getHeight(), defaultPicture.getHeight()) << name;
        }
        else
        {
            EXPECT_FALSE (picture.isValid()) << name;
        }

        // Chosen by the user, the same file is not copied into the piece: the piece gets
        // the default picture.
        const auto chosen = piece.folder.getChildFile ("chosen.png");
        HostilePng::write (chosen, bytes);
        store.setPendingPicture (chosen.getFullPathName());
        // Composer.png still holds the hostile bytes from above, so the write has to replace them.
        // Unlike loading, writing has no "none" outcome: each case ends with the default picture.
        store.writeComposerPicture (piece.folder.getChildFile ("Composer.png"));

        int size = 0;
        const auto* expected = getNamedResource ("defaultComposer_png", size);
        juce::MemoryBlock written;
        piece.folder.getChildFile ("Composer.png").loadFileAsData (written);
        EXPECT_EQ (written, juce::MemoryBlock (expected, (size_t) size)) << name;
    }
}

TEST (PieceIdAndInfo, XmlFormAndDates)
{
    juce::XmlElement element ("BOOKMARK");
    // The braces take the user flag, the composer and the piece name in that order, which is not
    // the order of the attributes written.
    PieceId { false, "Brahms", "Brahms_Symphony1_Allegro" }.writeTo (element);
    EXPECT_EQ (element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<BOOKMARK PIECE_NAME=\"Brahms_Symphony1_Allegro\" COMPOSER_NAME=\"Brahms\" IS_USER=\"0\"/>");
    EXPECT_EQ (PieceId::readFrom (element), (PieceId { false, "Brahms", "Brahms_Symphony1_Allegro" }));

    const auto bare = juce::parseXML ("<BOOKMARK/>");
    // A missing IS_USER reads as true, whereas an empty one reads as false in the cases below.
    EXPECT_EQ (PieceId::readFrom (*bare), (PieceId { true, "", "" }));
    for (auto [text, expected] : { std::pair { "yes", true }, std::pair { "T", true }, std::pair { "0", false },
                                   std::pair { "false", false }, std::pair { "", false } })
    {
        juce::XmlElement e ("X");
        e.setAttribute ("IS_USER", text);
        EXPECT_EQ (PieceId::readFrom (e).isUser, expected) << text;
    }

    // Months count from zero, as in juce::Time, so "2016 5 24" is 24 June.
    const auto june = PieceInfo::parseDate ("2016 5 24");
    EXPECT_EQ (june.getYear(), 2016);
    EXPECT_EQ (june.getMonth(), 5);
    EXPECT_EQ (june.getDayOfMonth(), 24);
    EXPECT_EQ (june.getHours(), 0);
    // A date with too few fields gives time zero, which is how parseDate reports that there is no
    // date.
    EXPECT_EQ (PieceInfo::parseDate ("2016 5").toMilliseconds(), 0);
    EXPECT_EQ (PieceInfo::parseDate ("").toMilliseconds(), 0);
    EXPECT_EQ (PieceInfo::formatDate (juce::Time (2016, 5, 24, 12, 0)), "2016 5 24");
    EXPECT_EQ (PieceInfo::formatDate (juce::Time (2021, 0, 1, 0, 0)), "2021 0 1");
}

// The fields of a date are bounded before juce::Time sees them: its arithmetic overflows on
// extreme years, and the C library turns a day that does not exist into another one.
TEST (PieceIdAndInfo, ADateOutsideTheCalendarIsNoDate)
{
    // The first row breaks the year, which must lie between 1 and 9999, and the second the month
    // or day. The third has days their month lacks, such as 30 February in a leap year, and 29
    // February in 1900, which is no leap year because 1900 divides by 100 but not by 400.
    const char* noDates[] = {
        "2147483647 0 1", "-2147483648 0 1", "99999999999999999999 0 1", "10000 0 1", "0 0 1", "-1 0 1", "-2016 5 24",
        "2016 12 1", "2016 -1 1", "2016 2147483647 1", "2016 0 0", "2016 0 32", "2016 0 -1", "2016 0 2147483647",
        "2016 1 30", "2015 1 29", "1900 1 29", "2016 3 31", "2016 10 31", "x y z",
    };
    for (auto* text : noDates)
        EXPECT_EQ (PieceInfo::parseDate (text).toMilliseconds(), 0) << text;

    struct Day
    {
        const char* text;
        int year, month, day;
    };
    // Days at the edge of what is accepted: 29 February 2000 exists because 2000 divides by 400,
    // and 9999 11 31 is the last day of the last permitted year.
    const Day days[] = {
        { "2016 1 29", 2016, 1, 29 }, { "2000 1 29", 2000, 1, 29 }, { "2016 11 31", 2016, 11, 31 },
        { "1999 3 30", 1999, 3, 30 }, { "9999 11 31", 9999, 11, 31 }, { "1000 0 1", 1000, 0, 1 },
    };
    for (const auto& d : days)
    {
        const auto time = PieceInfo::parseDate (d.text);
        EXPECT_EQ (time.getYear(), d.year) << d.text;
        EXPECT_EQ (time.getMonth(), d.month) << d.text;
        EXPECT_EQ (time.getDayOfMonth(), d.day) << d.text;
    }
    // The first year exists too, however the time zone of that age is reckoned.
    EXPECT_NE (PieceInfo::parseDate ("1 0 1").toMilliseconds(), 0);
}

TEST (PieceIdAndInfo, PieceInfoRegistersDateAndVersion)
{
    TempFolder piece;
    {
        PieceInfo info;
        EXPECT_EQ (info.date, PieceInfo::formatDate (juce::Time::getCurrentTime()));
        info.version = "2.1";
        // Saved while info is still in scope, because the store reads the date and version through
        // the addresses that info registered.
        PieceDataManager::getInstance()->savePiece (piece.folder);
    }
    const auto saved = juce::parseXML (PieceDataManager::metadataFile (piece.folder));
    EXPECT_EQ (saved->getChildByName ("GLOBAL")->getChildByName ("VERSION")->getStringAttribute ("value"), "2.1");
    // Removes the shared store, so no later test meets one that was set up for the info object
    // destroyed above.
    PieceDataManager::deleteInstance();
}

// The stage is a set of components: the store hands it what a worker reads through the
// message queue and never calls it off the message thread, while a worker's save still
// writes a whole grid element.
TEST (PieceDataManagerConcurrency, TheGridIsOnlyTouchedOnTheMessageThread)
{
    TempFolder piece, saved;
    FullStore full;
    full.writeMetadata (piece.folder, "<PIECE_DATA><GLOBAL/><POSITIONS_INSTRUMENTS_GRID>"
                                      "<INSTRUMENT code=\"INSTRUMENT_001\" pos=\"4 8\" hide=\"0\"/>"
                                      "</POSITIONS_INSTRUMENTS_GRID></PIECE_DATA>");

    struct Grid : PieceDataManager::GridPositions
    {
        // Wrong-thread calls are counted here and checked at the end. The counter is atomic
        // because such a call would come from the worker, while the fields below are plain because
        // only the message thread may reach them.
        std::atomic<int> offThread { 0 };
        int applied = 0;
        juce::String position { "0 0" };

        void applyPositions (const juce::XmlElement& e) override
        {
            if (! juce::MessageManager::existsAndIsCurrentThread())
                ++offThread;
            ++applied;
            position = e.getChildElement (0)->getStringAttribute ("pos");
        }
        std::unique_ptr<juce::XmlElement> createPositionsXml() override
        {
            if (! juce::MessageManager::existsAndIsCurrentThread())
                ++offThread;
            return juce::parseXML ("<POSITIONS_INSTRUMENTS_GRID><INSTRUMENT code=\"INSTRUMENT_001\" pos=\"" + position
                                   + "\" hide=\"0\"/></POSITIONS_INSTRUMENTS_GRID>");
        }
        // The piece in this test stores a stage, so standard seating is wrong on whichever thread
        // it is asked for, and any call counts as a failure.
        void applyStandardSeating() override { ++offThread; }
    } stage;
    full.store.setGridPositions (&stage);

    std::atomic<bool> done { false };
    std::thread worker ([&] {
        for (int i = 0; i < 40; ++i)
        {
            full.store.loadPiece (piece.folder);
            full.store.savePiece (saved.folder);
            auto written = juce::parseXML (PieceDataManager::metadataFile (saved.folder));
            auto* grid = written != nullptr ? written->getChildByName ("POSITIONS_INSTRUMENTS_GRID") : nullptr;
            // Each save must hold a grid with its one instrument, even when the message thread has
            // not yet applied the load just before it.
            EXPECT_TRUE (grid != nullptr && grid->getNumChildElements() == 1) << i;
        }
        done = true;
    });
    while (! done)
    {
        // Short turns of the dispatch loop deliver what the worker's loads have queued. Without
        // them the stage would never receive its positions.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        // Builds the document here while the worker loads and saves, so both threads use the store
        // at the same time. The result is not needed.
        full.store.createDocument();
    }
    worker.join();
    // The worker may have queued a message after the last turn of the loop, so one more run
    // delivers it before the stage is checked.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    EXPECT_EQ (stage.offThread.load(), 0);
    EXPECT_GE (stage.applied, 1);
    // The stage began at "0 0", so this value shows that the loaded positions really arrived.
    EXPECT_EQ (stage.position, "4 8");
    full.store.setGridPositions (nullptr);
}
