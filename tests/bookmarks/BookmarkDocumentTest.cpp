/*
 * Checks that a bookmark keeps the playback position, loop range, speed, trainers and mix through
 * capture, write, load and restore, down to identical text. Other tests feed hand-written XML to
 * the readers to pin what is clamped, replaced by a default or dropped. The mix lives in one
 * shared catalogue, so tests that use it go through FullOrchestra, which resets the tree before
 * and after. Within a test the tree is reset again before a restore, so that the state examined
 * comes from the document and not from what was set earlier.
 */
#include <gtest/gtest.h>

#include "audio/InstrumentMapper.h"
#include "audio/PlaybackEngine.h"
#include "bookmarks/BookmarkDocument.h"
#include "core/SafeXml.h"
#include "resources/Resources.h"
#include "../support/MixState.h"
#include "../support/TestTrack.h"

#include <limits>

namespace
{
/** The catalogue with a track under every instrument, as a full orchestra piece has. */
struct FullOrchestra
{
    // The shared instance, not a copy: a volume or mute set in one test would still be there in
    // the next without the resets below.
    InstrumentMapper* catalogue = InstrumentMapper::getInstance();
    TestTrackList tracks;

    // Resets before attaching, so a test starts from the same mix whatever ran before it.
    FullOrchestra()
    {
        resetMixTree();
        const auto nodes = AudioController::allNodes(); // attaching adds track nodes
        for (auto* node : nodes)
            if (node->getName().startsWith ("INSTRUMENT_"))
                tracks.attach (*node);
        // Runs once all tracks are attached, so that presence is worked out from the full set.
        catalogue->refreshPresence();
    }

    // The body runs before the members are destroyed, so the tree is reset while the tracks are
    // still attached.
    ~FullOrchestra() { resetMixTree(); }

    // Looks a node up by its exact name and throws when there is none, so a misspelt name fails
    // the test with that name in the message instead of dereferencing null. The reference is to
    // the live node, so callers can change the mix through it.
    AudioController& node (const juce::String& name) const
    {
        for (auto* n : AudioController::allNodes())
            if (n->getName() == name)
                return *n;
        throw std::runtime_error ("no node " + name.toStdString());
    }
};

// Loads a bookmark embedded in the program by its resource name. The parser's failure text is
// dropped here, so callers check the returned root for null.
std::unique_ptr<juce::XmlElement> resourceDocument (const char* name)
{
    int size = 0;
    const auto* data = getNamedResource (name, size);
    return std::move (SafeXml::parse (data, (size_t) size, SafeXml::Kind::bookmark).root);
}
} // namespace

// Compares whole texts rather than chosen fields, so a change in attribute order, number format or
// line ends fails here as well as a lost value.
TEST (BookmarkDocument, ASavedBookmarkReadsBackToTheSameBytes)
{
    FullOrchestra orchestra;
    // A volume on a group, a mute on a section and a solo on an instrument: three kinds of change
    // at three levels of the tree.
    orchestra.node ("GROUP_HORNS").volume = -6.0;
    orchestra.node ("SECTION_STRINGS").setMute (true);
    orchestra.node ("INSTRUMENT_001").setSolo (true);

    const PieceId piece { false, "Beethoven", "Beethoven_Symphony3_Scherzo" };
    BookmarkDocument::GlobalState state;
    state.position = 1234567;
    state.lower = 0.3;
    state.upper = 0.5;
    state.description = "bars 120 to 136, \"strings\" muted & horns down";
    state.rangeEnabled = true;

    const auto file = juce::File::createTempFile (".qntb");
    ASSERT_TRUE (BookmarkDocument::write (*BookmarkDocument::capture (&piece, state, *orchestra.catalogue), file));
    const auto saved = file.loadFileAsString();
    // The header is pinned to the character: the XML declaration, two CRLF line ends, then the
    // root element.
    EXPECT_TRUE (saved.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<BOOKMARK"));
    // The double nearest to 0.3 lies slightly below it, and the text carries 19 digits of it; 0.5
    // is exact in binary and stays short. Fewer digits could read back as another double and
    // change the bytes of the second capture.
    EXPECT_TRUE (saved.contains ("POSITION_MIN=\"0.2999999999999999889\""));
    EXPECT_TRUE (saved.contains ("POSITION_MAX=\"0.5\""));

    // Everything back to the start, then the file applied and captured again.
    resetMixTree();
    // The piece is recovered from the file's contents alone, since no PieceId is passed in.
    const auto bookmark = Bookmark::fromFile (file);
    EXPECT_EQ (bookmark.piece, piece);
    const auto document = BookmarkDocument::load (bookmark);
    ASSERT_NE (document, nullptr);
    // The mix and the global state are restored by separate calls; this one changes the shared
    // tree, while readGlobalState only returns values.
    orchestra.catalogue->restoreState (*document->getChildByName ("INSTRUMENTS_STATE"));
    const auto read = BookmarkDocument::readGlobalState (*document);
    EXPECT_EQ (read.position, state.position);
    EXPECT_EQ (read.description, state.description);
    EXPECT_TRUE (read.rangeEnabled);

    // Built from the piece, state and mix that came out of the file, so a loss in any of the three
    // shows as a difference from the saved text.
    EXPECT_EQ (BookmarkDocument::capture (&bookmark.piece, read, *orchestra.catalogue)->toString(), saved);
    file.deleteFile();
}

// Chooses a template from two keyboard counts, restores it into the full orchestra and checks
// which nodes it silences.
TEST (BookmarkDocument, TheTemplateFollowsTheKeyboardFlags)
{
    struct Case
    {
        int keyboards1, keyboards2;
        const char* resource;
        bool mutes071, mutes072, mutesKeyboards;
    };
    // Any count above zero acts the same: 1, 2 and 3 all appear. One count above zero mutes one
    // instrument, 071 for the first and 072 for the second; with both above zero, as in { 2, 1 },
    // the keyboard section is muted too.
    const Case cases[] = {
        { 0, 0, "defaultBookmark_xml", false, false, false },
        { 1, 0, "defaultBookmarkNoKeyboard1_xml", true, false, false },
        { 0, 3, "defaultBookmarkNoKeyboard2_xml", false, true, false },
        { 2, 1, "defaultBookmarkNoKeyboard12_xml", true, true, true },
    };

    FullOrchestra orchestra;
    for (const auto& c : cases)
    {
        const auto* name = BookmarkDocument::templateResourceName (c.keyboards1, c.keyboards2);
        EXPECT_STREQ (name, c.resource);
        const auto document = resourceDocument (name);
        ASSERT_NE (document, nullptr) << name;

        // Without this, a mute restored by the previous template could pass for one set by this
        // template.
        resetMixTree();
        orchestra.catalogue->restoreState (*document->getChildByName ("INSTRUMENTS_STATE"));
        EXPECT_EQ (orchestra.node ("INSTRUMENT_071").isMute(), c.mutes071) << name;
        EXPECT_EQ (orchestra.node ("INSTRUMENT_072").isMute(), c.mutes072) << name;
        EXPECT_EQ (orchestra.node ("SECTION_KEYBOARDS").isMute(), c.mutesKeyboards) << name;
        // Common to all four templates: the reductions start muted and the strings do not.
        EXPECT_TRUE (orchestra.node ("SECTION_REDUCTIONS").isMute()) << name;
        EXPECT_FALSE (orchestra.node ("SECTION_STRINGS").isMute()) << name;

        const auto state = BookmarkDocument::readGlobalState (*document);
        // A template starts at the beginning with the loop range spanning the whole piece and
        // switched off.
        EXPECT_EQ (state.position, 0);
        EXPECT_EQ (state.lower, 0.0);
        EXPECT_EQ (state.upper, 1.0);
        EXPECT_FALSE (state.rangeEnabled);
        // A bookmark made from a template is read-only, whereas one made from a file, as in the
        // next test, is not.
        EXPECT_TRUE (Bookmark::fromTemplate (*document).readOnly);
    }
}

// The name is worked out from the path; no file is created for these cases.
TEST (BookmarkDocument, NamesComeFromTheFileName)
{
    const juce::File folder ("/tmp");
    struct Case
    {
        const char* file;
        const char* name;
    };
    // The text after the first underscore is the name, so later underscores stay: "..._my_take"
    // gives "my_take". With nothing after the underscore, or no underscore at all, the whole name
    // without its extension is used. The part before the underscore may be empty, as in "_x".
    const Case cases[] = {
        { "0123456789abcdef0123456789abcdef_my_take.qntb", "my_take" },
        { "0123456789abcdef0123456789abcdef_.qntb", "0123456789abcdef0123456789abcdef_" },
        { "plain.qntb", "plain" },
        { "_x.qntb", "x" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Bookmark::nameFromFile (folder.getChildFile (c.file)), c.name) << c.file;

    // The piece is passed in here, so it need not be read from a file. The full name puts the
    // bookmark first, then the piece's last field, then its middle one.
    auto bookmark = Bookmark::fromFile (folder.getChildFile ("0123_take.qntb"), { true, "Me", "Me_Etude_One" });
    EXPECT_EQ (bookmark.fullName(), "take / Me_Etude_One / Me");
    EXPECT_FALSE (bookmark.readOnly);
    EXPECT_FALSE (Bookmark::empty().isStored());
}

TEST (BookmarkDocument, TheRangeEndsWithBothStoredBoundsWhateverTheSliderHeld)
{
    struct Case
    {
        double lower, upper, currentUpper, expectedLower, expectedUpper;
    };
    // The third number is the slider's end before the range is applied, and it must not influence
    // the result. In the second case, holding the new start 0.6 at the old end 0.5 would lose the
    // stored start.
    const Case cases[] = {
        { 0.2, 0.4, 1.0, 0.2, 0.4 },
        { 0.6, 0.9, 0.5, 0.6, 0.9 },          // the stored start beyond the slider's end
        { 0.3, 0.5, 0.1, 0.3, 0.5 },
        { 0.7, 0.4, 1.0, 0.7, 0.7 },          // an end before the start is held at the start
        { -1.0, 2.0, 1.0, 0.0, 1.0 },         // proportions stay within 0..1
    };
    for (const auto& c : cases)
    {
        const auto [lower, upper] = BookmarkDocument::resolveRange (c.lower, c.upper, c.currentUpper);
        // The tolerance leaves room for single precision: 0.2 becomes about 0.200000003, well
        // within a millionth.
        EXPECT_NEAR (lower, c.expectedLower, 1.0e-6) << c.lower << " " << c.upper;
        EXPECT_NEAR (upper, c.expectedUpper, 1.0e-6) << c.lower << " " << c.upper;
        // A value that survives a trip through float unchanged was already a float value, which is
        // how the narrowing is detected.
        EXPECT_EQ (lower, (double) (float) lower); // narrowed to single precision
    }
}

// Applies documents that lack one of the two parts to an engine and a mix that already hold
// settings, and checks that the settings for the absent part survive.
TEST (BookmarkDocument, ADocumentWithoutOneOfItsPartsLeavesThatPartAlone)
{
    FullOrchestra orchestra;
    PlaybackEngine engine;
    // A range and a mute different from the defaults, so that being left alone can be told apart
    // from being reset.
    engine.setLoopRange (0.1, 0.2);
    orchestra.node ("GROUP_HORNS").setMute (true);

    // No GLOBAL_STATE: the range stays; the mix is applied.
    BookmarkDocument::applyToEngine (*juce::parseXML ("<BOOKMARK><INSTRUMENTS_STATE><SECTION_BRASSES volume=\"1\" mute=\"0\" solo=\"0\">"
                                                     "<GROUP_HORNS volume=\"1\" mute=\"0\" solo=\"0\"/></SECTION_BRASSES></INSTRUMENTS_STATE></BOOKMARK>"),
                                     engine, *orchestra.catalogue);
    // This tolerance is tighter than single precision allows: 0.1 narrowed to float is off by
    // about 1.5e-9, so the range must have stayed exactly where it was and not been applied again.
    EXPECT_NEAR (engine.getLoopLower(), 0.1, 1.0e-9);
    EXPECT_FALSE (orchestra.node ("GROUP_HORNS").isMute());

    // No INSTRUMENTS_STATE: the mix stays; the range is applied.
    orchestra.node ("GROUP_HORNS").setMute (true);
    BookmarkDocument::applyToEngine (*juce::parseXML ("<BOOKMARK><GLOBAL_STATE POSITION_MIN=\"0.25\" POSITION_MAX=\"0.75\" RANGE_ENABLED=\"1\"/></BOOKMARK>"),
                                     engine, *orchestra.catalogue);
    // 0.25 and 0.75 are exact in single precision, so exact comparison holds even though the range
    // is narrowed on its way.
    EXPECT_EQ (engine.getLoopLower(), 0.25);
    EXPECT_EQ (engine.getLoopUpper(), 0.75);
    EXPECT_TRUE (engine.isLoopEnabled());
    EXPECT_TRUE (orchestra.node ("GROUP_HORNS").isMute());

    // Values out of bounds are not passed on.
    const auto wild = BookmarkDocument::readGlobalState (*juce::parseXML (
        "<BOOKMARK><GLOBAL_STATE POSITION=\"-5\" POSITION_MIN=\"nan\" POSITION_MAX=\"7\"/></BOOKMARK>"));
    // The negative position is raised to 0, the start that is not a number falls back to 0, and
    // the end of 7 is held at 1.
    EXPECT_EQ (wild.position, 0);
    EXPECT_EQ (wild.lower, 0.0);
    EXPECT_EQ (wild.upper, 1.0);

    // A file that cannot be read has no document.
    const auto broken = juce::File::createTempFile (".qntb");
    // The entity refers to itself, so expanding it would not end; the document has to be refused.
    broken.replaceWithText ("<!DOCTYPE r [<!ENTITY a \"X&a;\">]><BOOKMARK>&a;</BOOKMARK>");
    EXPECT_EQ (BookmarkDocument::load (Bookmark::fromFile (broken, {})), nullptr);
    // A bookmark object still comes back for an unreadable file, with an empty piece, so a null
    // document is what tells the caller that the contents are unusable.
    EXPECT_TRUE (Bookmark::fromFile (broken).piece.isEmpty());
    broken.deleteFile();
}

// Feeds over-long, non-finite and half-numeric attributes to readGlobalState, then applies the
// same document to an engine.
TEST (BookmarkDocument, NumbersFromABookmarkAreReadWithoutOverflow)
{
    struct Case
    {
        const char* attributes;
        juce::int64 position;
        double lower, upper;
        bool rangeEnabled;
    };
    // 9223372036854775807, the value a too-large position is held at instead of wrapping round to
    // a negative one.
    constexpr auto most = std::numeric_limits<juce::int64>::max();
    // The position is read leniently: leading blanks are skipped and reading stops at the first
    // other character, so " 42 samples" gives 42 and "1e9..." gives 1. Bounds with absurd
    // exponents fall back to 0 and 1, while "0.75garbage" keeps its 0.75. The flag accepts "yes"
    // as well as "1".
    const Case cases[] = {
        { "POSITION=\"123456789012\" POSITION_MIN=\"0.25\" POSITION_MAX=\"0.5\" RANGE_ENABLED=\"1\"", 123456789012, 0.25, 0.5, true },
        { "POSITION=\"99999999999999999999999999999999\"", most, 0.0, 1.0, false },        // held at the limit
        { "POSITION=\"-99999999999999999999999999999999\"", 0, 0.0, 1.0, false },
        { "POSITION=\"1e999999999999999999999\" RANGE_ENABLED=\"yes\"", 1, 0.0, 1.0, true }, // the digits before the exponent
        { "POSITION=\" 42 samples\" POSITION_MIN=\"1e99999999999999999999999\" POSITION_MAX=\"5e-99999999999999999999999\"", 42, 0.0, 1.0, false },
        { "POSITION=\"\" POSITION_MIN=\"-0.5\" POSITION_MAX=\"2.0e0\" RANGE_ENABLED=\"no\"", 0, 0.0, 1.0, false },
        { "POSITION=\"\xef\xbc\x91\xef\xbc\x92\" POSITION_MIN=\"inf\" POSITION_MAX=\"0.75garbage\"", 0, 0.0, 0.75, false }, // full-width digits
        { "POSITION_MIN=\"0.000000000000000000000000000000000000000000000000000000000000001\"", 0, 1.0e-63, 1.0, false },
    };
    for (const auto& c : cases)
    {
        // The attributes hold raw UTF-8 bytes, so they are decoded explicitly; full-width digits
        // would otherwise not reach the reader as such.
        const auto text = juce::String ("<BOOKMARK><GLOBAL_STATE ") + juce::String::fromUTF8 (c.attributes) + "/></BOOKMARK>";
        const auto document = SafeXml::parse (text, SafeXml::Kind::bookmark);
        // Odd numbers are no reason for the parser to refuse the document; judging them is left to
        // readGlobalState.
        ASSERT_TRUE (document) << c.attributes << ": " << document.failure;
        const auto state = BookmarkDocument::readGlobalState (*document.root);
        EXPECT_EQ (state.position, c.position) << c.attributes;
        EXPECT_DOUBLE_EQ (state.lower, c.lower) << c.attributes;
        EXPECT_DOUBLE_EQ (state.upper, c.upper) << c.attributes;
        EXPECT_EQ (state.rangeEnabled, c.rangeEnabled) << c.attributes;

        // Applied to an engine, a position past the end stops at the end.
        PlaybackEngine engine;
        // These documents have no INSTRUMENTS_STATE, so applying them leaves the shared mix
        // untouched and no FullOrchestra is needed.
        BookmarkDocument::applyToEngine (*document.root, engine, *InstrumentMapper::getInstance());
        // The lower limit of 0 keeps the comparison meaningful should the engine report a negative
        // length.
        EXPECT_LE (engine.getPosition(), juce::jmax ((juce::int64) 0, engine.getLength())) << c.attributes;
    }
}

// The speed rides in GLOBAL_STATE as an attribute of its own: written only when kept, so
// a bookmark without it reads as before and leaves the speed alone.
TEST (BookmarkDocument, TheSpeedIsKeptAsAnExtraAttribute)
{
    struct Case
    {
        const char* attributes;
        std::optional<int> speed;
    };
    // Stricter than the position: blanks around the number are allowed, but the rest must be a
    // whole number. So "12.5" gives no speed at all, where a lenient reader would give 12. A
    // readable number is held within -33 to 33, as 99 becomes 33, but one of twenty digits is
    // dropped and not held at the limit.
    const Case cases[] = {
        { "SPEED=\"-20\"", -20 },  { "SPEED=\"25\"", 25 },     { "SPEED=\" 7 \"", 7 },  { "", std::nullopt },
        { "SPEED=\"99\"", 33 },    { "SPEED=\"-99\"", -33 },   { "SPEED=\"\"", std::nullopt },
        { "SPEED=\"fast\"", std::nullopt },  { "SPEED=\"12.5\"", std::nullopt },  { "SPEED=\"--3\"", std::nullopt },
        { "SPEED=\"99999999999999999999\"", std::nullopt },  { "SPEED=\"\xef\xbc\x91\"", std::nullopt },
    };
    for (const auto& c : cases)
    {
        const auto text = juce::String ("<BOOKMARK><GLOBAL_STATE POSITION=\"5\" ") + juce::String::fromUTF8 (c.attributes)
                          + "/></BOOKMARK>";
        const auto document = SafeXml::parse (text, SafeXml::Kind::bookmark);
        ASSERT_TRUE (document) << c.attributes;
        const auto state = BookmarkDocument::readGlobalState (*document.root);
        EXPECT_EQ (state.speedPercent, c.speed) << c.attributes;
        // The position next to the speed must read the same whether the speed was accepted or not.
        EXPECT_EQ (state.position, 5) << c.attributes;
    }

    FullOrchestra orchestra;
    BookmarkDocument::GlobalState state;
    state.position = 1234;
    // Captured without a piece; the two captures differ in nothing but the speed, which makes the
    // comparison below fair.
    const auto without = BookmarkDocument::capture (nullptr, state, *orchestra.catalogue);
    EXPECT_FALSE (without->getChildByName ("GLOBAL_STATE")->hasAttribute ("SPEED"));
    state.speedPercent = -20;
    const auto with = BookmarkDocument::capture (nullptr, state, *orchestra.catalogue);
    EXPECT_EQ (with->getChildByName ("GLOBAL_STATE")->getStringAttribute ("SPEED"), "-20");
    // Every other attribute is as it was.
    auto global = std::make_unique<juce::XmlElement> (*with->getChildByName ("GLOBAL_STATE"));
    global->removeAttribute ("SPEED");
    // The false means that attribute order counts, so the speed must not have moved its neighbours
    // about.
    EXPECT_TRUE (global->isEquivalentTo (without->getChildByName ("GLOBAL_STATE"), false));
    EXPECT_EQ (BookmarkDocument::readGlobalState (*with).speedPercent, std::optional<int> (-20));
}

namespace
{
// Fills the settings without checking them, so it can also build a set the format refuses, such as
// the ramp from 50 used below.
LoopTrainer::Settings trainers (bool speedOn, int from, int to, int step, bool fadeOn, const char* node, float stepDb)
{
    LoopTrainer::Settings s;
    s.speedOn = speedOn;
    s.speedFrom = from;
    s.speedTo = to;
    s.speedStep = step;
    s.fadeOn = fadeOn;
    s.fadeNode = node;
    s.fadeStepDb = stepDb;
    return s;
}

// The trainers are left unset for callers to add. The start of 0.3 has no exact binary form, so a
// loss of digits in the text would show.
BookmarkDocument::GlobalState someState()
{
    BookmarkDocument::GlobalState state;
    state.position = 1234567;
    state.lower = 0.3;
    state.upper = 0.5;
    state.description = "bars 120 to 136, horns fading";
    state.rangeEnabled = true;
    state.speedPercent = -15;
    return state;
}

/** The mix tree as the catalogue saves it. */
juce::String mixText (const InstrumentMapper& catalogue)
{
    juce::XmlElement mix ("INSTRUMENTS_STATE");
    catalogue.saveState (mix);
    return mix.toString();
}
} // namespace

// The trainers ride in a child of GLOBAL_STATE; what is written reads back equal, and
// capturing what was read writes the same bytes again.
TEST (BookmarkDocument, TheLoopTrainersRoundTripThroughAFile)
{
    struct Case
    {
        const char* description;
        LoopTrainer::Settings trainers;
    };
    // The third case sits on the limits: 133 and 67 are the ends of the accepted speeds, 66 is the
    // largest step and covers the ramp in one go, and 24 dB is the largest fade step. The last one
    // shows that trainers that are switched off are still written with their values.
    const Case cases[] = {
        { "a speed ramp up", trainers (true, 70, 100, 5, false, "", 6.0f) },
        { "a fade with a step no decimal text holds exactly", trainers (false, 70, 100, 5, true, "GROUP_HORNS", 6.3f) },
        { "both, the ramp going down", trainers (true, 133, 67, 66, true, "INSTRUMENT_033", 24.0f) },
        { "both off, their values kept", trainers (false, 90, 110, 1, false, "SECTION_STRINGS", 1.0f) },
    };

    FullOrchestra orchestra;
    orchestra.node ("GROUP_HORNS").volume = -6.0;
    orchestra.node ("SECTION_STRINGS").setMute (true);
    const PieceId piece { false, "Beethoven", "Beethoven_Symphony3_Scherzo" };
    // One file serves all the cases, so writing must replace the previous contents rather than add
    // to them.
    const auto file = juce::File::createTempFile (".qntb");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        auto state = someState();
        state.trainers = c.trainers;
        ASSERT_TRUE (BookmarkDocument::write (*BookmarkDocument::capture (&piece, state, *orchestra.catalogue), file));
        const auto saved = file.loadFileAsString();
        // The space after the tag makes sure that the whole tag name matched and that attributes
        // follow it.
        EXPECT_TRUE (saved.contains ("<" + juce::String (BookmarkDocument::trainersTag) + " "));

        const auto bookmark = Bookmark::fromFile (file);
        const auto document = BookmarkDocument::load (bookmark);
        ASSERT_NE (document, nullptr);
        const auto read = BookmarkDocument::readGlobalState (*document);
        ASSERT_TRUE (read.trainers.has_value());
        // An exact comparison, so the 6.3f step must come back as the very same float.
        EXPECT_TRUE (*read.trainers == c.trainers);
        // The trainers can also be read on their own, and both routes must agree.
        const auto direct = BookmarkDocument::readTrainers (*document);
        ASSERT_TRUE (direct.has_value());
        EXPECT_TRUE (*direct == c.trainers);
        EXPECT_EQ (read.speedPercent, std::optional<int> (-15));

        // The mix was not reset in this loop, so this capture takes the live tree; what came from
        // the file is the piece and the global state with its trainers.
        EXPECT_EQ (BookmarkDocument::capture (&bookmark.piece, read, *orchestra.catalogue)->toString(), saved);
    }

    // Settings a reader would refuse are not written at all.
    auto state = someState();
    // A start of 50 lies below the lowest accepted speed, 67. Capture leaves the whole element
    // out, hence no child at all below instead of one with a corrected value.
    state.trainers = trainers (true, 50, 100, 5, false, "", 6.0f);
    const auto refused = BookmarkDocument::capture (&piece, state, *orchestra.catalogue);
    EXPECT_EQ (refused->getChildByName ("GLOBAL_STATE")->getNumChildElements(), 0);
    EXPECT_FALSE (BookmarkDocument::readGlobalState (*refused).trainers.has_value());
    file.deleteFile();
}

// A reader that knows the format without the trainers takes GLOBAL_STATE's attributes and
// the mix: a document with trainers must give it exactly what the same document without
// them gives, and taking the extra out leaves the bytes of a document written without it.
TEST (BookmarkDocument, AReaderOfTheFormatAloneSeesTheSameBookmark)
{
    FullOrchestra orchestra;
    orchestra.node ("GROUP_HORNS").volume = -6.0;
    orchestra.node ("SECTION_STRINGS").setMute (true);
    orchestra.node ("INSTRUMENT_001").setSolo (true);
    orchestra.node ("INSTRUMENT_041").volume = -12.5;
    // Taken before anything is written; both documents must bring the tree back to this text.
    const auto mixAtCapture = mixText (*orchestra.catalogue);

    const PieceId piece { true, "Me", "Me_Etude_One" };
    // The two states differ in the trainers and nothing else, so any other difference between the
    // files is caused by writing them.
    const auto plain = someState();
    auto withTrainers = plain;
    withTrainers.trainers = trainers (true, 80, 100, 5, true, "GROUP_HORNS", 6.0f);

    const auto plainFile = juce::File::createTempFile (".qntb"), trainersFile = juce::File::createTempFile (".qntb");
    ASSERT_TRUE (BookmarkDocument::write (*BookmarkDocument::capture (&piece, plain, *orchestra.catalogue), plainFile));
    ASSERT_TRUE (BookmarkDocument::write (*BookmarkDocument::capture (&piece, withTrainers, *orchestra.catalogue), trainersFile));
    const auto plainDocument = BookmarkDocument::load (Bookmark::fromFile (plainFile));
    const auto trainersDocument = BookmarkDocument::load (Bookmark::fromFile (trainersFile));
    ASSERT_NE (plainDocument, nullptr);
    ASSERT_NE (trainersDocument, nullptr);
    // Guards the rest of the test: if the trainers had not been written, the comparisons below
    // would pass without proving anything.
    EXPECT_NE (plainFile.loadFileAsString(), trainersFile.loadFileAsString());

    for (const auto* document : { plainDocument.get(), trainersDocument.get() })
    {
        const auto read = BookmarkDocument::readGlobalState (*document);
        EXPECT_EQ (read.position, plain.position);
        EXPECT_EQ (read.lower, plain.lower);
        EXPECT_EQ (read.upper, plain.upper);
        EXPECT_EQ (read.description, plain.description);
        EXPECT_EQ (read.rangeEnabled, plain.rangeEnabled);
        EXPECT_EQ (read.speedPercent, plain.speedPercent);
        EXPECT_EQ (Bookmark::fromFile (document == plainDocument.get() ? plainFile : trainersFile).piece, piece);

        // The reset keeps the second document from passing on the mix that the first one restored.
        resetMixTree();
        orchestra.catalogue->restoreState (*document->getChildByName ("INSTRUMENTS_STATE"));
        EXPECT_EQ (mixText (*orchestra.catalogue), mixAtCapture);
    }
    EXPECT_FALSE (BookmarkDocument::readGlobalState (*plainDocument).trainers.has_value());
    // Absent trainers read as no value, not as a set of defaults.
    EXPECT_FALSE (BookmarkDocument::readTrainers (*plainDocument).has_value());

    // GLOBAL_STATE keeps its own attributes, in their order; the root keeps its children.
    const auto* plainGlobal = plainDocument->getChildByName ("GLOBAL_STATE");
    const auto* trainersGlobal = trainersDocument->getChildByName ("GLOBAL_STATE");
    // An assertion, because the loop below uses the plain document's index on both elements.
    ASSERT_EQ (trainersGlobal->getNumAttributes(), plainGlobal->getNumAttributes());
    for (int i = 0; i < plainGlobal->getNumAttributes(); ++i)
    {
        EXPECT_EQ (trainersGlobal->getAttributeName (i), plainGlobal->getAttributeName (i));
        EXPECT_EQ (trainersGlobal->getAttributeValue (i), plainGlobal->getAttributeValue (i));
    }
    // The root's child count is unchanged because the trainers sit inside GLOBAL_STATE and not
    // beside it.
    ASSERT_EQ (trainersDocument->getNumChildElements(), plainDocument->getNumChildElements());
    for (int i = 0; i < plainDocument->getNumChildElements(); ++i)
        EXPECT_EQ (trainersDocument->getChildElement (i)->getTagName(), plainDocument->getChildElement (i)->getTagName());

    // The extra taken out: the very bytes of the document written without it.
    auto stripped = std::make_unique<juce::XmlElement> (*trainersDocument);
    auto* global = stripped->getChildByName ("GLOBAL_STATE");
    auto* extra = global->getChildByName (BookmarkDocument::trainersTag);
    ASSERT_NE (extra, nullptr);
    // The second argument deletes the removed element; with false it would be handed back to the
    // caller to free.
    global->removeChildElement (extra, true);
    const auto strippedFile = juce::File::createTempFile (".qntb");
    ASSERT_TRUE (BookmarkDocument::write (*stripped, strippedFile));
    // Stronger than comparing the trees: with its one child gone, GLOBAL_STATE must also be laid
    // out as if it had never had any.
    EXPECT_EQ (strippedFile.loadFileAsString(), plainFile.loadFileAsString());

    for (const auto& f : { plainFile, trainersFile, strippedFile })
        f.deleteFile();
}

// Values from someone else's bookmark that are malformed or out of bounds drop the
// trainers and nothing else: the position, description, speed and mix still apply.
TEST (BookmarkDocument, HostileTrainerValuesDropOnlyTheTrainers)
{
    struct Case
    {
        const char* attribute;
        const char* value; // nullptr: the attribute is missing
        bool kept;
    };
    // One name exactly at the length limit and one a character beyond it. The cases below keep
    // pointers into these strings, so the strings must outlive them. No such node exists in the
    // tree, yet the longest one is accepted: the reader judges the form of a name, not whether the
    // node is there.
    const auto longName = std::string (LoopTrainer::maxNodeNameLength, 'A');
    const auto tooLongName = std::string (LoopTrainer::maxNodeNameLength + 1, 'A');
    const auto hugeName = std::string (200000, 'A');
    // Each row replaces one attribute of an otherwise valid set, so a refusal can be traced to
    // that attribute. Numbers must be plain decimal text: "6" and "1.000000" pass as a fade step,
    // but "6e0", "6,5" and an empty value do not. Values out of range are refused, not held at the
    // limit as the speed is, so one bad value costs the whole set.
    const Case cases[] = {
        { "SPEED_FROM", "70", true },  // the untouched set reads
        { "FADE_NODE", longName.c_str(), true },
        { "FADE_STEP_DB", "24", true },
        { "FADE_STEP_DB", "1.000000", true },
        { "SPEED_ON", nullptr, false },
        { "SPEED_FROM", nullptr, false },
        { "SPEED_TO", nullptr, false },
        { "SPEED_STEP", nullptr, false },
        { "FADE_ON", nullptr, false },
        { "FADE_NODE", nullptr, false },
        { "FADE_STEP_DB", nullptr, false },
        { "SPEED_ON", "yes", false },
        { "SPEED_ON", "true", false },
        { "SPEED_ON", "2", false },
        { "SPEED_ON", " 1", false },
        { "FADE_ON", "", false },
        { "SPEED_FROM", "nan", false },
        { "SPEED_FROM", "inf", false },
        { "SPEED_FROM", "7e1", false },
        { "SPEED_FROM", "-70", false },
        { "SPEED_FROM", "66", false },
        { "SPEED_FROM", "70 ", false },
        { "SPEED_FROM", "", false },
        { "SPEED_FROM", "\xef\xbc\x97\xef\xbc\x90", false }, // full-width digits
        { "SPEED_TO", "134", false },
        { "SPEED_TO", "4294967396", false },                  // 100 once wrapped through 32 bits
        { "SPEED_TO", "99999999999999999999999999999999", false },
        { "SPEED_STEP", "0", false },
        { "SPEED_STEP", "67", false },
        { "SPEED_STEP", "5.0", false },
        { "FADE_STEP_DB", "nan", false },
        { "FADE_STEP_DB", "NaN", false },
        { "FADE_STEP_DB", "inf", false },
        { "FADE_STEP_DB", "-inf", false },
        { "FADE_STEP_DB", "1e999", false },
        { "FADE_STEP_DB", "0.5", false },
        { "FADE_STEP_DB", "24.5", false },
        { "FADE_STEP_DB", "-6", false },
        { "FADE_STEP_DB", "6e0", false },
        { "FADE_STEP_DB", "6,5", false },
        { "FADE_STEP_DB", "", false },
        { "FADE_STEP_DB", "99999999999999999999999999999999999999999999999999", false },
        { "FADE_NODE", "", false },                         // the fade is on in the set
        { "FADE_NODE", tooLongName.c_str(), false },
        { "FADE_NODE", hugeName.c_str(), false },
        { "FADE_NODE", "GROUP_HORNS&#1;", false },
        { "FADE_NODE", "GROUP_HORNS&#10;", false },
        { "FADE_NODE", "GROUP_HORNS&#x7f;", false },
        { "FADE_NODE", "group_horns", false },
        { "FADE_NODE", "GROUP HORNS", false },
        { "FADE_NODE", "../GROUP_HORNS", false },
        { "FADE_NODE", "~", false },
        { "FADE_NODE", "GROUP_H\xc3\x96RNS", false },
    };
    // Pairs with the values below by index; the order and length of the two must stay in step.
    const char* const names[] = { "SPEED_ON", "SPEED_FROM", "SPEED_TO", "SPEED_STEP", "FADE_ON", "FADE_NODE", "FADE_STEP_DB" };
    const char* const values[] = { "1", "70", "100", "5", "1", "GROUP_HORNS", "6" };

    // Surrounds the element under test with a position, a description, a speed and a muted section
    // at half gain, all of which must survive whatever the element holds.
    auto documentWith = [] (const juce::String& inside) {
        return "<BOOKMARK><GLOBAL_STATE POSITION=\"5\" BOOKMARK_DESCRIPTION=\"d\" SPEED=\"-10\">" + inside
               + "</GLOBAL_STATE><INSTRUMENTS_STATE><SECTION_BRASSES volume=\"0.5\" mute=\"1\" solo=\"0\"/></INSTRUMENTS_STATE></BOOKMARK>";
    };
    FullOrchestra orchestra;
    // An assertion inside a lambda returns from the lambda alone, so a document that fails to
    // parse ends this check and the remaining cases still run.
    auto check = [&] (const juce::String& inside, bool kept, const juce::String& label) {
        const auto document = SafeXml::parse (documentWith (inside), SafeXml::Kind::bookmark);
        ASSERT_TRUE (document) << label << ": " << document.failure;
        const auto state = BookmarkDocument::readGlobalState (*document.root);
        EXPECT_EQ (state.trainers.has_value(), kept) << label;
        if (state.trainers.has_value())
        {
            // Whatever the reader lets through must also satisfy the trainer's own rules, so the
            // two cannot drift apart unnoticed.
            EXPECT_TRUE (LoopTrainer::isValid (*state.trainers)) << label;
        }
        EXPECT_EQ (state.position, 5) << label;
        EXPECT_EQ (state.description, "d") << label;
        EXPECT_EQ (state.speedPercent, std::optional<int> (-10)) << label;

        resetMixTree();
        orchestra.catalogue->restoreState (*document.root->getChildByName ("INSTRUMENTS_STATE"));
        EXPECT_TRUE (orchestra.node ("SECTION_BRASSES").isMute()) << label;
        // The volume attribute is a linear gain, so 0.5 in the file is 0.5 here and not a number
        // of decibels.
        EXPECT_FLOAT_EQ (orchestra.node ("SECTION_BRASSES").getOwnGain(), 0.5f) << label;
    };

    for (const auto& c : cases)
    {
        juce::String element ("<PRACTICE_TRAINERS");
        for (size_t i = 0; i < std::size (names); ++i)
        {
            // Swaps in the case's value for the matching attribute, or leaves that attribute out
            // when the value is null; the others take their valid values.
            if (juce::String (c.attribute) == names[i])
            {
                // The value goes in unescaped, so a reference such as "&#10;" is decoded by the
                // parser and the reader is given the control character itself.
                if (c.value != nullptr)
                    element << " " << names[i] << "=\"" << juce::String::fromUTF8 (c.value) << "\"";
            }
            else
            {
                element << " " << names[i] << "=\"" << values[i] << "\"";
            }
        }
        element << "/>";
        // The label is cut to 80 characters, or the 200000-character name would flood the output
        // on a failure.
        check (element, c.kept, juce::String (c.attribute) + "=" + juce::String::fromUTF8 (c.value != nullptr ? c.value : "(missing)").substring (0, 80));
    }

    // Where the element stands: only the first one of that exact tag, right under GLOBAL_STATE.
    const juce::String good = "SPEED_ON=\"1\" SPEED_FROM=\"70\" SPEED_TO=\"100\" SPEED_STEP=\"5\" FADE_ON=\"0\" FADE_NODE=\"\" FADE_STEP_DB=\"6\"";
    // Differs from the good set in its step of 500, far above the largest accepted step of 66.
    const juce::String bad = "SPEED_ON=\"1\" SPEED_FROM=\"70\" SPEED_TO=\"100\" SPEED_STEP=\"500\" FADE_ON=\"0\" FADE_NODE=\"\" FADE_STEP_DB=\"6\"";
    // This set has an empty node name and passes because the fade is off; the table above shows
    // the same empty name refused with the fade on.
    check ("<PRACTICE_TRAINERS " + good + "/>", true, "the good set");
    check ("<practice_trainers " + good + "/>", false, "another case");
    check ("<OTHER><PRACTICE_TRAINERS " + good + "/></OTHER>", false, "deeper down");
    // A refused first element ends the search, so a valid one after it is not used in its place.
    check ("<PRACTICE_TRAINERS " + bad + "/><PRACTICE_TRAINERS " + good + "/>", false, "a bad one first");
    check ("<PRACTICE_TRAINERS " + good + "/><PRACTICE_TRAINERS " + bad + "/>", true, "a good one first");
    check ("<PRACTICE_TRAINERS " + good + " SOMETHING_LATER=\"x\"/>", true, "an attribute of a later version");

    // Here the element is a sibling of GLOBAL_STATE under the root, so the reader must not find
    // it.
    const auto outside = SafeXml::parse ("<BOOKMARK><GLOBAL_STATE POSITION=\"5\"/><PRACTICE_TRAINERS " + good + "/></BOOKMARK>",
                                         SafeXml::Kind::bookmark);
    ASSERT_TRUE (outside);
    EXPECT_FALSE (BookmarkDocument::readTrainers (*outside.root).has_value());
    EXPECT_EQ (BookmarkDocument::readGlobalState (*outside.root).position, 5);
}

// The fuzz corpus holds bookmarks with the trainers, so its replay goes through their
// reader: one that reads whole and one whose values are all hostile.
TEST (BookmarkDocument, TheFuzzCorpusReachesTheTrainerReader)
{
    // The corpus is found from the source folder given by the build, so the test does not depend
    // on the working directory.
    const auto corpus = juce::File (QUINTARA_SOURCE_DIR).getChildFile ("tests/fuzz/corpus/bookmark");
    const auto good = SafeXml::read (corpus.getChildFile ("trainers"), SafeXml::Kind::bookmark);
    ASSERT_TRUE (good) << good.failure;
    const auto read = BookmarkDocument::readGlobalState (*good.root);
    ASSERT_TRUE (read.trainers.has_value());
    // Ties the test to the contents of the corpus file: editing the trainers there means changing
    // these values too.
    EXPECT_TRUE (*read.trainers == trainers (true, 120, 80, 10, true, "SECTION_STRINGS", 4.5f));

    const auto hostile = SafeXml::read (corpus.getChildFile ("trainers-hostile"), SafeXml::Kind::bookmark);
    ASSERT_TRUE (hostile) << hostile.failure;
    const auto global = hostile.root->getChildByName ("GLOBAL_STATE");
    ASSERT_NE (global, nullptr);
    // Shows that the element is there, so the missing trainers below come from refused values and
    // not from a tag the reader did not find.
    EXPECT_NE (global->getChildByName (BookmarkDocument::trainersTag), nullptr);
    EXPECT_FALSE (BookmarkDocument::readGlobalState (*hostile.root).trainers.has_value());
    // The position beside the refused trainers is still read, as in the hand-written cases above.
    EXPECT_EQ (BookmarkDocument::readGlobalState (*hostile.root).position, 88200);
}
