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
    InstrumentMapper* catalogue = InstrumentMapper::getInstance();
    TestTrackList tracks;

    FullOrchestra()
    {
        resetMixTree();
        const auto nodes = AudioController::allNodes(); // attaching adds track nodes
        for (auto* node : nodes)
            if (node->getName().startsWith ("INSTRUMENT_"))
                tracks.attach (*node);
        catalogue->refreshPresence();
    }

    ~FullOrchestra() { resetMixTree(); }

    AudioController& node (const juce::String& name) const
    {
        for (auto* n : AudioController::allNodes())
            if (n->getName() == name)
                return *n;
        throw std::runtime_error ("no node " + name.toStdString());
    }
};

std::unique_ptr<juce::XmlElement> resourceDocument (const char* name)
{
    int size = 0;
    const auto* data = getNamedResource (name, size);
    return std::move (SafeXml::parse (data, (size_t) size, SafeXml::Kind::bookmark).root);
}
} // namespace

TEST (BookmarkDocument, ASavedBookmarkReadsBackToTheSameBytes)
{
    FullOrchestra orchestra;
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
    EXPECT_TRUE (saved.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<BOOKMARK"));
    EXPECT_TRUE (saved.contains ("POSITION_MIN=\"0.2999999999999999889\""));
    EXPECT_TRUE (saved.contains ("POSITION_MAX=\"0.5\""));

    // Everything back to the start, then the file applied and captured again.
    resetMixTree();
    const auto bookmark = Bookmark::fromFile (file);
    EXPECT_EQ (bookmark.piece, piece);
    const auto document = BookmarkDocument::load (bookmark);
    ASSERT_NE (document, nullptr);
    orchestra.catalogue->restoreState (*document->getChildByName ("INSTRUMENTS_STATE"));
    const auto read = BookmarkDocument::readGlobalState (*document);
    EXPECT_EQ (read.position, state.position);
    EXPECT_EQ (read.description, state.description);
    EXPECT_TRUE (read.rangeEnabled);

    EXPECT_EQ (BookmarkDocument::capture (&bookmark.piece, read, *orchestra.catalogue)->toString(), saved);
    file.deleteFile();
}

TEST (BookmarkDocument, TheTemplateFollowsTheKeyboardFlags)
{
    struct Case
    {
        int keyboards1, keyboards2;
        const char* resource;
        bool mutes071, mutes072, mutesKeyboards;
    };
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

        resetMixTree();
        orchestra.catalogue->restoreState (*document->getChildByName ("INSTRUMENTS_STATE"));
        EXPECT_EQ (orchestra.node ("INSTRUMENT_071").isMute(), c.mutes071) << name;
        EXPECT_EQ (orchestra.node ("INSTRUMENT_072").isMute(), c.mutes072) << name;
        EXPECT_EQ (orchestra.node ("SECTION_KEYBOARDS").isMute(), c.mutesKeyboards) << name;
        EXPECT_TRUE (orchestra.node ("SECTION_REDUCTIONS").isMute()) << name;
        EXPECT_FALSE (orchestra.node ("SECTION_STRINGS").isMute()) << name;

        const auto state = BookmarkDocument::readGlobalState (*document);
        EXPECT_EQ (state.position, 0);
        EXPECT_EQ (state.lower, 0.0);
        EXPECT_EQ (state.upper, 1.0);
        EXPECT_FALSE (state.rangeEnabled);
        EXPECT_TRUE (Bookmark::fromTemplate (*document).readOnly);
    }
}

TEST (BookmarkDocument, NamesComeFromTheFileName)
{
    const juce::File folder ("/tmp");
    struct Case
    {
        const char* file;
        const char* name;
    };
    const Case cases[] = {
        { "0123456789abcdef0123456789abcdef_my_take.qntb", "my_take" },
        { "0123456789abcdef0123456789abcdef_.qntb", "0123456789abcdef0123456789abcdef_" },
        { "plain.qntb", "plain" },
        { "_x.qntb", "x" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Bookmark::nameFromFile (folder.getChildFile (c.file)), c.name) << c.file;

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
        EXPECT_NEAR (lower, c.expectedLower, 1.0e-6) << c.lower << " " << c.upper;
        EXPECT_NEAR (upper, c.expectedUpper, 1.0e-6) << c.lower << " " << c.upper;
        EXPECT_EQ (lower, (double) (float) lower); // narrowed to single precision
    }
}

TEST (BookmarkDocument, ADocumentWithoutOneOfItsPartsLeavesThatPartAlone)
{
    FullOrchestra orchestra;
    PlaybackEngine engine;
    engine.setLoopRange (0.1, 0.2);
    orchestra.node ("GROUP_HORNS").setMute (true);

    // No GLOBAL_STATE: the range stays; the mix is applied.
    BookmarkDocument::applyToEngine (*juce::parseXML ("<BOOKMARK><INSTRUMENTS_STATE><SECTION_BRASSES volume=\"1\" mute=\"0\" solo=\"0\">"
                                                     "<GROUP_HORNS volume=\"1\" mute=\"0\" solo=\"0\"/></SECTION_BRASSES></INSTRUMENTS_STATE></BOOKMARK>"),
                                     engine, *orchestra.catalogue);
    EXPECT_NEAR (engine.getLoopLower(), 0.1, 1.0e-9);
    EXPECT_FALSE (orchestra.node ("GROUP_HORNS").isMute());

    // No INSTRUMENTS_STATE: the mix stays; the range is applied.
    orchestra.node ("GROUP_HORNS").setMute (true);
    BookmarkDocument::applyToEngine (*juce::parseXML ("<BOOKMARK><GLOBAL_STATE POSITION_MIN=\"0.25\" POSITION_MAX=\"0.75\" RANGE_ENABLED=\"1\"/></BOOKMARK>"),
                                     engine, *orchestra.catalogue);
    EXPECT_EQ (engine.getLoopLower(), 0.25);
    EXPECT_EQ (engine.getLoopUpper(), 0.75);
    EXPECT_TRUE (engine.isLoopEnabled());
    EXPECT_TRUE (orchestra.node ("GROUP_HORNS").isMute());

    // Values out of bounds are not passed on.
    const auto wild = BookmarkDocument::readGlobalState (*juce::parseXML (
        "<BOOKMARK><GLOBAL_STATE POSITION=\"-5\" POSITION_MIN=\"nan\" POSITION_MAX=\"7\"/></BOOKMARK>"));
    EXPECT_EQ (wild.position, 0);
    EXPECT_EQ (wild.lower, 0.0);
    EXPECT_EQ (wild.upper, 1.0);

    // A file that cannot be read has no document.
    const auto broken = juce::File::createTempFile (".qntb");
    broken.replaceWithText ("<!DOCTYPE r [<!ENTITY a \"X&a;\">]><BOOKMARK>&a;</BOOKMARK>");
    EXPECT_EQ (BookmarkDocument::load (Bookmark::fromFile (broken, {})), nullptr);
    EXPECT_TRUE (Bookmark::fromFile (broken).piece.isEmpty());
    broken.deleteFile();
}

TEST (BookmarkDocument, NumbersFromABookmarkAreReadWithoutOverflow)
{
    struct Case
    {
        const char* attributes;
        juce::int64 position;
        double lower, upper;
        bool rangeEnabled;
    };
    constexpr auto most = std::numeric_limits<juce::int64>::max();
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
        const auto text = juce::String ("<BOOKMARK><GLOBAL_STATE ") + juce::String::fromUTF8 (c.attributes) + "/></BOOKMARK>";
        const auto document = SafeXml::parse (text, SafeXml::Kind::bookmark);
        ASSERT_TRUE (document) << c.attributes << ": " << document.failure;
        const auto state = BookmarkDocument::readGlobalState (*document.root);
        EXPECT_EQ (state.position, c.position) << c.attributes;
        EXPECT_DOUBLE_EQ (state.lower, c.lower) << c.attributes;
        EXPECT_DOUBLE_EQ (state.upper, c.upper) << c.attributes;
        EXPECT_EQ (state.rangeEnabled, c.rangeEnabled) << c.attributes;

        // Applied to an engine, a position past the end stops at the end.
        PlaybackEngine engine;
        BookmarkDocument::applyToEngine (*document.root, engine, *InstrumentMapper::getInstance());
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
        EXPECT_EQ (state.position, 5) << c.attributes;
    }

    FullOrchestra orchestra;
    BookmarkDocument::GlobalState state;
    state.position = 1234;
    const auto without = BookmarkDocument::capture (nullptr, state, *orchestra.catalogue);
    EXPECT_FALSE (without->getChildByName ("GLOBAL_STATE")->hasAttribute ("SPEED"));
    state.speedPercent = -20;
    const auto with = BookmarkDocument::capture (nullptr, state, *orchestra.catalogue);
    EXPECT_EQ (with->getChildByName ("GLOBAL_STATE")->getStringAttribute ("SPEED"), "-20");
    // Every other attribute is as it was.
    auto global = std::make_unique<juce::XmlElement> (*with->getChildByName ("GLOBAL_STATE"));
    global->removeAttribute ("SPEED");
    EXPECT_TRUE (global->isEquivalentTo (without->getChildByName ("GLOBAL_STATE"), false));
    EXPECT_EQ (BookmarkDocument::readGlobalState (*with).speedPercent, std::optional<int> (-20));
}
