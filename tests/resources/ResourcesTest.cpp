/*
 * Checks the named resources against a text list kept in the source tree and against totals
 * written into the tests. Names go through getNamedResource for raw bytes, getResourceImage for
 * pictures and getResourceText for XML, and the results are then inspected with JUCE's own types.
 * The tests share no state, so they can run in any order. Exact totals such as 299 names or 157
 * instruments tie them to the content: adding or removing a resource means changing the numbers
 * here too.
 */
#include <gtest/gtest.h>

#include "resources/Resources.h"

namespace
{
// Reads the list from the source directory at run time, so the tests need the source tree and not
// just the binary. Trimming matters because the lookup is exact: a trailing blank makes a name
// unknown.
juce::StringArray listedResourceNames()
{
    juce::StringArray names;
    juce::File (QUINTARA_SOURCE_DIR).getChildFile ("tools/make-artwork/resource-names.txt").readLines (names);
    names.trim();
    names.removeEmptyStrings();
    return names;
}
} // namespace

TEST (Resources, EveryListedNameResolvesToBytes)
{
    const auto names = listedResourceNames();
    // Stops the test when the list is missing or short; the loop below would otherwise pass over
    // nothing.
    ASSERT_EQ (names.size(), 299);

    for (const auto& name : names)
    {
        // Starts below zero, so a lookup that leaves the size untouched fails the check too.
        int size = -1;
        const auto* data = getNamedResource (name.toRawUTF8(), size);
        EXPECT_NE (data, nullptr) << name;
        EXPECT_GT (size, 0) << name;
    }
}

TEST (Resources, BadNamesGiveNothing)
{
    for (const char* name : { (const char*) nullptr, "", "playOn", "playOn.png", "PLAYON_PNG", "nothing_png", "playOn_png " })
    {
        // Any value but 0 will do: the check below then proves that a failed lookup resets the
        // size.
        int size = 123;
        EXPECT_EQ (getNamedResource (name, size), nullptr) << (name == nullptr ? "null" : name);
        EXPECT_EQ (size, 0);
    }
}

TEST (Resources, PicturesDecodeAndMutedTwinsMatchTheirOriginals)
{
    int pictures = 0;
    for (const auto& name : listedResourceNames())
    {
        if (! name.endsWith ("_png") && ! name.endsWith ("_jpg"))
            continue;

        const auto image = getResourceImage (name.toRawUTF8());
        ASSERT_TRUE (image.isValid()) << name;
        ++pictures;

        // For example, "x_Muted_png" is compared with "x_png". A muted picture whose original does
        // not exist is passed over, as the lookup then gives an invalid image.
        if (name.endsWith ("_Muted_png"))
        {
            const auto original = name.replace ("_Muted_png", "_png");
            const auto twin = getResourceImage (original.toRawUTF8());
            if (twin.isValid())
            {
                EXPECT_EQ (twin.getBounds(), image.getBounds()) << name;
            }
        }
    }
    EXPECT_EQ (pictures, 287);
}

TEST (Resources, PercussionPicturesTakeTheCellSizesOfTheirNames)
{
    // The 1x1 picture is the unit cell that the larger pictures must be exact multiples of.
    const auto onePicture = getResourceImage ("Perc_1x1Glock_png");
    for (const char* name : { "Perc_1x2Snare_png", "Perc_2x1Xylo_png", "Perc_2x2Gongs_png", "Perc_3x2FullSet_BellsGongs_png" })
    {
        const juce::String text (name);
        // Characters 5 and 7 are the digits on either side of the "x":
        // "Perc_3x2FullSet_BellsGongs_png" gives w = 3 and h = 2. This works for single digits
        // only.
        const int w = text.substring (5, 6).getIntValue(), h = text.substring (7, 8).getIntValue();
        const auto picture = getResourceImage (name);
        EXPECT_EQ (picture.getWidth(), onePicture.getWidth() * w) << name;
        EXPECT_EQ (picture.getHeight(), onePicture.getHeight() * h) << name;
    }
}

TEST (Resources, XmlDocumentsParseWithTheirRoots)
{
    const std::pair<const char*, const char*> documents[] = {
        { "mappingInstruments_xml", "ORCHESTRA" }, { "defaultQNTB_xml", "PIECE_DATA" },
        { "gridOrchestra_xml", "WHATEVER" }, { "gridOrchestraDefaultPosition_xml", "POSITIONS_INSTRUMENTS_GRID" },
        { "defaultBookmark_xml", "BOOKMARK" }, { "defaultBookmarkNoKeyboard1_xml", "BOOKMARK" },
        { "defaultBookmarkNoKeyboard2_xml", "BOOKMARK" }, { "defaultBookmarkNoKeyboard12_xml", "BOOKMARK" },
        { "mappingCaption_xml", "CAPTIONS" },
    };

    for (auto [name, root] : documents)
    {
        const auto xml = juce::parseXML (getResourceText (name));
        ASSERT_NE (xml, nullptr) << name;
        EXPECT_EQ (xml->getTagName(), root) << name;
    }
}

TEST (Resources, CatalogueHoldsTenSectionsTwentyFourGroupsAndAllInstruments)
{
    const auto xml = juce::parseXML (getResourceText ("mappingInstruments_xml"));
    ASSERT_NE (xml, nullptr);

    int columns = 0, sections = 0, groups = 0;
    juce::StringArray codes;
    for (auto* column : xml->getChildWithTagNameIterator ("COL"))
    {
        ++columns;
        for (auto* section : column->getChildWithTagNameIterator ("SECTION"))
        {
            ++sections;
            for (auto* group : section->getChildWithTagNameIterator ("GROUP"))
            {
                ++groups;
                for (auto* instrument : group->getChildWithTagNameIterator ("instrument"))
                {
                    // Codes are collected with any duplicates, so that the total below can expose
                    // them.
                    codes.add (instrument->getStringAttribute ("code"));
                    EXPECT_TRUE (instrument->getStringAttribute ("name").isNotEmpty());
                }
            }
        }
    }

    EXPECT_EQ (columns, 4);
    EXPECT_EQ (sections, 10);
    EXPECT_EQ (groups, 24);
    EXPECT_EQ (codes.size(), 157);
    EXPECT_FALSE (codes.contains ("075"));
    // These are 157 different codes, 001 to 158 without 075. With exactly 157 entries collected,
    // finding each of them also proves that none occurs twice.
    for (int code = 1; code <= 158; ++code)
        if (code != 75)
        {
            EXPECT_TRUE (codes.contains (juce::String (code).paddedLeft ('0', 3))) << code;
        }
}

TEST (Resources, DefaultBookmarksDifferOnlyInTheKeyboardMutes)
{
    // Walks the whole tree and gives the tag names of the elements with mute="1", joined by
    // blanks. Sorting makes the result independent of the order in the document.
    auto mutedNodes = [] (const char* name) {
        juce::StringArray muted;
        const auto xml = juce::parseXML (getResourceText (name));
        // Held in a std::function because the lambda has to call itself by name for the children.
        std::function<void (const juce::XmlElement&)> walk = [&] (const juce::XmlElement& e) {
            if (e.getStringAttribute ("mute") == "1")
                muted.add (e.getTagName());
            for (auto* child : e.getChildIterator())
                walk (*child);
        };
        walk (*xml);
        muted.sort (false);
        return muted.joinIntoString (" ");
    };

    const juce::String reductions = "INSTRUMENT_047 INSTRUMENT_073 INSTRUMENT_074 INSTRUMENT_076 SECTION_REDUCTIONS";
    EXPECT_EQ (mutedNodes ("defaultBookmark_xml"), reductions);
    EXPECT_EQ (mutedNodes ("defaultBookmarkNoKeyboard1_xml"),
               "INSTRUMENT_047 INSTRUMENT_071 INSTRUMENT_073 INSTRUMENT_074 INSTRUMENT_076 SECTION_REDUCTIONS");
    EXPECT_EQ (mutedNodes ("defaultBookmarkNoKeyboard2_xml"),
               "INSTRUMENT_047 INSTRUMENT_072 INSTRUMENT_073 INSTRUMENT_074 INSTRUMENT_076 SECTION_REDUCTIONS");
    // With both keyboards muted, 071 and 072, their section is muted as well; with only one of
    // them it is not.
    EXPECT_EQ (mutedNodes ("defaultBookmarkNoKeyboard12_xml"),
               "INSTRUMENT_047 INSTRUMENT_071 INSTRUMENT_072 INSTRUMENT_073 INSTRUMENT_074 INSTRUMENT_076 "
               "SECTION_KEYBOARDS SECTION_REDUCTIONS");
}

TEST (Resources, DefaultPositionsPlace152InstrumentsWithTheStringsSharingOneCell)
{
    const auto xml = juce::parseXML (getResourceText ("gridOrchestraDefaultPosition_xml"));
    ASSERT_NE (xml, nullptr);

    int entries = 0, atZeroThree = 0;
    for (auto* entry : xml->getChildWithTagNameIterator ("INSTRUMENT"))
    {
        ++entries;
        EXPECT_FALSE (entry->hasAttribute ("hide"));
        // Takes the digits at the end of the code, so "077" gives 77.
        const auto code = entry->getStringAttribute ("code").getTrailingIntValue();
        if (entry->getStringAttribute ("pos") == "0 3")
        {
            ++atZeroThree;
            // The range 77 to 100 holds 24 codes, the number of entries expected in this cell.
            EXPECT_TRUE (code >= 77 && code <= 100) << code;
        }
    }
    EXPECT_EQ (entries, 152);
    EXPECT_EQ (atZeroThree, 24);
}
