/*
 * Exercises the orchestra stage from its catalogue of tiles to the seats the instruments are heard
 * from. Each test builds its own ScopedViews, takes the stage from it, feeds in position entries
 * as XML or through PieceDataManager, and reads back cells, pixel bounds, visibility or saved XML.
 * The first entry for an instrument moves its tile and later ones become copies, so the order of
 * entries matters throughout. Changes made by a worker thread or by an arriving track are checked
 * after the message loop has run. The last test compares the stage with StageLayout::tilesFor,
 * which needs no view.
 */
#include <gtest/gtest.h>

#include "audio/StageLayout.h"
#include "pieces/PieceDataManager.h"
#include "resources/Resources.h"
#include "views/OrchestraWindowInstrumentPiano.h"
#include "../support/ScopedViews.h"
#include "../support/MessageLoop.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <thread>

namespace
{
// Gives the top left cell as "column row", the same form as the pos attribute, so expectations can
// be read against the XML. These are cells, not pixels.
juce::String positionOf (const OrchestraWindowInstrument& tile)
{
    const auto cells = tile.getCellArea();
    return juce::String (cells.getX()) + " " + juce::String (cells.getY());
}

// Wraps the entries in the element applyPositions takes. parseXML returns null for malformed text
// and the callers dereference the result at once, so the entries have to be well formed.
std::unique_ptr<juce::XmlElement> grid (const juce::String& entries)
{
    return juce::parseXML ("<POSITIONS_INSTRUMENTS_GRID>" + entries + "</POSITIONS_INSTRUMENTS_GRID>");
}

} // namespace

TEST (StageLayout, TilesComeFromTheCatalogueGrid)
{
    ScopedViews views;
    auto& stage = views.stage();

    // The kinds are nested: a keyboard is also a kit, because OrchestraWindowInstrumentPiano
    // derives from OrchestraWindowInstrumentDrums. The picture does not decide the kind:
    // INSTRUMENT_071 has a keyboard picture and is plain.
    enum Class { plain, kit, keyboard };
    const struct
    {
        const char* code;
        const char* img;
        // Size in grid cells, not pixels.
        int w, h;
        Class kind;
    } cases[] = {
        { "INSTRUMENT_001", "Piccolo_01.png", 1, 1, plain },
        { "INSTRUMENT_019", "BassClarinet_01.png", 1, 2, plain },
        { "INSTRUMENT_041", "Trumpet_01.png", 1, 1, plain }, // its group's entry wins
        { "INSTRUMENT_048", "TenorTrombone_01.png", 2, 1, plain },
        { "INSTRUMENT_054", "SopranoSax_01.png", 1, 1, plain },
        { "INSTRUMENT_059", "BaritoneSax_01.png", 1, 2, plain },
        { "INSTRUMENT_061", "Timpani_01.png", 3, 2, plain },
        { "INSTRUMENT_066", "Perc_3x2FullSet_VibesGlockTriangle.png", 3, 2, kit },
        { "INSTRUMENT_071", "Keyboard_01_piano.png", 3, 2, plain },
        { "INSTRUMENT_072", "Keyboard_02_piano.png", 3, 2, keyboard },
        { "INSTRUMENT_077", "ViolinI_01.png", 1, 1, plain },
        { "INSTRUMENT_092", "Cello_01.png", 1, 2, plain },
        { "INSTRUMENT_104", "ViolinI_01.png", 1, 1, plain },
    };

    for (const auto& c : cases)
    {
        auto* tile = stage.findTile (c.code);
        // Ends the test on a missing tile, since the following lines dereference it.
        ASSERT_NE (tile, nullptr) << c.code;
        EXPECT_EQ (tile->getTemplate().img, c.img) << c.code;
        EXPECT_EQ (tile->getCellArea().getWidth(), c.w) << c.code;
        EXPECT_EQ (tile->getCellArea().getHeight(), c.h) << c.code;
        // This cast succeeds for keyboards too, hence the comparison with "not plain" rather than
        // with kit.
        const bool isKit = dynamic_cast<OrchestraWindowInstrumentDrums*> (tile) != nullptr;
        const bool isKeyboard = dynamic_cast<OrchestraWindowInstrumentPiano*> (tile) != nullptr;
        EXPECT_EQ (isKit, c.kind != plain) << c.code;
        EXPECT_EQ (isKeyboard, c.kind == keyboard) << c.code;
    }

    // Reductions and ambience have no picture; every other instrument has one tile.
    for (auto* code : { "INSTRUMENT_073", "INSTRUMENT_074", "INSTRUMENT_076", "INSTRUMENT_047", "INSTRUMENT_128" })
        EXPECT_EQ (stage.findTile (code), nullptr) << code;
    EXPECT_EQ (stage.getTiles().size(), 152);
    // insert() reports false for a name already present, so together with the count above this
    // proves 152 different instruments, not just 152 tiles.
    std::set<juce::String> codes;
    for (auto* tile : stage.getTiles())
        EXPECT_TRUE (codes.insert (tile->getInstrument().getName()).second) << tile->getInstrument().getName();

    // No tile is empty: every picture, muted twin and kit picture is embedded.
    for (auto* tile : stage.getTiles())
    {
        for (bool muted : { false, true })
        {
            const auto name = OrchestraWindowInstrument::resourceNameFor (tile->getTemplate().img, muted);
            EXPECT_TRUE (getResourceImage (name.toRawUTF8()).isValid()) << name;
        }
        if (auto* kit = dynamic_cast<OrchestraWindowInstrumentDrums*> (tile))
            for (const auto& picture : kit->getPalette())
            {
                EXPECT_TRUE (picture.normal.isValid()) << picture.name;
                EXPECT_TRUE (picture.mutedImage.isValid()) << picture.name;
            }
    }

    EXPECT_EQ (stage.getGrid().areas.size(), 5u);
    EXPECT_EQ (stage.getGrid().areas["VIONLIN_TUTTI_I"].size(), 16u);
    // The first cell of this area is also where the default layout seats INSTRUMENT_097, so the
    // two expectations have to change together.
    EXPECT_EQ (stage.getGrid().areas["GROUP_DOOUBLEBASSES"].front(), juce::Point<int> (16, 8));
}

TEST (StageLayout, DefaultPositionsAndCells)
{
    ScopedViews views;
    auto& stage = views.stage();

    // The default layout, with the string desks seated in their sections' areas, desk by
    // desk: first violins front left, seconds and violas beside them, celli front right,
    // basses behind them.
    const std::pair<const char*, const char*> positions[] = {
        { "INSTRUMENT_069", "1 0" },  { "INSTRUMENT_072", "1 2" },  { "INSTRUMENT_061", "5 2" },  { "INSTRUMENT_059", "3 4" },
        { "INSTRUMENT_026", "19 5" }, { "INSTRUMENT_003", "9 8" },  { "INSTRUMENT_155", "19 12" }, { "INSTRUMENT_071", "6 13" },
        { "INSTRUMENT_077", "8 11" }, { "INSTRUMENT_078", "7 11" }, { "INSTRUMENT_081", "6 12" },
        { "INSTRUMENT_082", "8 10" }, { "INSTRUMENT_086", "6 10" }, { "INSTRUMENT_087", "11 10" }, { "INSTRUMENT_091", "13 10" },
        { "INSTRUMENT_092", "10 11" }, { "INSTRUMENT_096", "14 11" }, { "INSTRUMENT_097", "16 8" }, { "INSTRUMENT_100", "17 6" },
    };
    for (auto [code, pos] : positions)
        EXPECT_EQ (positionOf (*stage.findTile (code)), pos) << code;

    // No two string desks share a cell, and none stands at the stage's left edge.
    std::set<juce::String> taken;
    for (int code = 77; code <= 100; ++code)
    {
        // Codes have three digits: 77 becomes "077", while 100 is left as it is.
        const auto pos = positionOf (*stage.findTile ("INSTRUMENT_" + juce::String (code).paddedLeft ('0', 3)));
        EXPECT_TRUE (taken.insert (pos).second) << code << " at " << pos;
        // The column comes first in the text, so this prefix means column 0 exactly; "10 11"
        // starts with 1 and passes.
        EXPECT_FALSE (pos.startsWith ("0 ")) << code;
    }
    EXPECT_TRUE (stage.getGrid().getCell (0, 3)->occupants.empty());

    // A 3 x 2 tile covers its six cells; a 1 x 2 tile two.
    auto* timpani = stage.findTile ("INSTRUMENT_061");
    // The timpani stand at 5 2, so three columns and two rows give columns 5 to 7 and rows 2 to 3.
    for (int x = 5; x < 8; ++x)
        for (int y = 2; y < 4; ++y)
        {
            // A cell keeps a list of occupants because tiles may overlap; the test looks for the
            // timpani among them and does not demand that they be alone.
            const auto& occupants = stage.getGrid().getCell (x, y)->occupants;
            EXPECT_NE (std::find (occupants.begin(), occupants.end(), timpani), occupants.end()) << x << " " << y;
        }
    // Columns run from 0 to 19. Outside the grid getCell gives null instead of the nearest cell,
    // so a caller with unchecked coordinates must test the result.
    EXPECT_EQ (stage.getGrid().getCell (20, 0), nullptr);
    EXPECT_EQ (stage.getGrid().getCell (0, -1), nullptr);
}

TEST (StageLayout, PixelBoundsFollowTheWindowWidth)
{
    ScopedViews views;
    auto& stage = views.stage();
    auto* bassoon = stage.findTile ("INSTRUMENT_021"); // 1 x 2
    auto* timpani = stage.findTile ("INSTRUMENT_062"); // 3 x 2
    bassoon->setGridPosition (3, 6);
    // Three columns from 18 would need column 20, so this tile deliberately hangs over the right
    // edge. The position is kept as given, not pulled back inside.
    timpani->setGridPosition (18, 2);

    // Cells are square and sized by the width alone: (window width - 20) / 20 columns. At 420 that
    // is 20 px, so the bassoon at 3 6 lies at 60, 120 and measures 20 x 40. At 1032 it is 50.6 px:
    // 3 x 50.6 = 151.8 gives 151, and 6 x 50.6 = 303.6 gives 303. Edges and sizes are truncated
    // separately from the exact product; multiplying an already truncated 50 would give 150 and
    // 300.
    const struct
    {
        int windowWidth;
        // Measured from the corner of the stage area, not of the window: column 0 would be at x =
        // 0, without the 10 px margin.
        juce::Rectangle<int> bassoonBounds, timpaniBounds;
    } widths[] = {
        { 420, { 60, 120, 20, 40 }, { 360, 40, 60, 40 } },
        // The views window's stage: 1032 - 20 = 1012 px, cells of 50.6 px, truncated.
        { 1032, { 151, 303, 50, 101 }, { 910, 101, 151, 101 } },
    };
    for (const auto& w : widths)
    {
        // setSize lays the children out before it returns, so the bounds can be read without
        // running the message loop.
        stage.setSize (w.windowWidth, 500);
        EXPECT_EQ (stage.getStageArea().getBounds(), juce::Rectangle<int> (10, 10, w.windowWidth - 20, 480));
        EXPECT_EQ (bassoon->getBounds(), w.bassoonBounds) << w.windowWidth;
        EXPECT_EQ (timpani->getBounds(), w.timpaniBounds) << w.windowWidth;
    }

    // Column 20 does not exist: the timpani at 18 is listed in columns 18 and 19 only.
    for (int x = 17; x < 20; ++x)
    {
        const auto& occupants = stage.getGrid().getCell (x, 2)->occupants;
        const bool listed = std::find (occupants.begin(), occupants.end(), timpani) != occupants.end();
        // Column 17 is the control: it lies just left of the tile and must not list it.
        EXPECT_EQ (listed, x >= 18) << x;
    }
}

TEST (StageLayout, EntriesMoveHideAndCopyTiles)
{
    ScopedViews views;
    auto& stage = views.stage();
    // A width of 420 makes cells of exactly 20 px, which keeps the pixel bounds expected below
    // free of rounding.
    stage.setSize (420, 400);

    // The three entries for INSTRUMENT_003 give one moved tile and two copies; a missing hide
    // means shown, and "yes" hides just as "1" does. The numbers for INSTRUMENT_006 do not fit an
    // int and must end as 60 and -40 instead of wrapping round. The unknown code 999 and the
    // element with another tag must change nothing, not even the number of copies.
    stage.applyPositions (*grid (R"(<INSTRUMENT code="INSTRUMENT_003" pos="4 5" hide="0"/>
                                   <INSTRUMENT code="INSTRUMENT_003" pos="6 7"/>
                                   <INSTRUMENT code="INSTRUMENT_003" pos="8 9" hide="1"/>
                                   <INSTRUMENT code="INSTRUMENT_004" pos="5"/>
                                   <INSTRUMENT code="INSTRUMENT_005" pos="2 3" hide="yes"/>
                                   <INSTRUMENT code="INSTRUMENT_006" pos="99999999999999999999 -7777777777"/>
                                   <INSTRUMENT code="INSTRUMENT_999" pos="1 1"/>
                                   <OTHER code="INSTRUMENT_007" pos="1 1"/>)"));

    auto* flute = stage.findTile ("INSTRUMENT_003");
    EXPECT_EQ (positionOf (*flute), "4 5");
    ASSERT_EQ (stage.getCopies().size(), 2);
    EXPECT_EQ (positionOf (*stage.getCopies()[0]), "6 7");
    // Compares addresses: a copy refers to the same instrument object as its tile, not to a
    // duplicate of it.
    EXPECT_EQ (&stage.getCopies()[0]->getInstrument(), &flute->getInstrument());
    // Column 6 and row 7 at 20 px a cell.
    EXPECT_EQ (stage.getCopies()[0]->getBounds(), juce::Rectangle<int> (120, 140, 20, 20));
    EXPECT_TRUE (stage.getCopies()[0]->isVisible());
    EXPECT_FALSE (stage.getCopies()[1]->isVisible()); // a hidden copy
    // Searches by pointer, so a copy is told apart from the tile of the same instrument. The cell
    // must lie inside the grid, as getCell's result is dereferenced.
    auto listedAt = [&] (int x, int y, OrchestraWindowInstrument* tile) {
        const auto& occupants = stage.getGrid().getCell (x, y)->occupants;
        return std::find (occupants.begin(), occupants.end(), tile) != occupants.end();
    };
    EXPECT_TRUE (listedAt (6, 7, stage.getCopies()[0]));
    // A hidden tile or copy keeps its position but is not listed as an occupant of the cells
    // there.
    EXPECT_FALSE (listedAt (8, 9, stage.getCopies()[1]));

    // With a single number the whole position falls back to 0 0; the 5 is not kept as a column.
    EXPECT_EQ (positionOf (*stage.findTile ("INSTRUMENT_004")), "0 0"); // one token
    auto* hidden = stage.findTile ("INSTRUMENT_005");
    EXPECT_TRUE (hidden->isHidden());
    EXPECT_FALSE (hidden->isVisible());
    EXPECT_FALSE (listedAt (2, 3, hidden));
    // Numbers from a file are kept near the grid.
    EXPECT_EQ (positionOf (*stage.findTile ("INSTRUMENT_006")), "60 -40");
    EXPECT_EQ (positionOf (*stage.findTile ("INSTRUMENT_007")), "5 8"); // not named: unchanged

    // Another element discards the copies first.
    stage.applyPositions (*grid (R"(<INSTRUMENT code="INSTRUMENT_008" pos="1 1"/>)"));
    EXPECT_TRUE (stage.getCopies().isEmpty());
    // The second element does not name the flute, which therefore stays where the first one put
    // it: applying positions replaces the copies but does not reset unnamed tiles.
    EXPECT_EQ (positionOf (*flute), "4 5");
    // Walks the whole grid for pointers left behind by the discarded copies. contains() merely
    // compares addresses, so a stale pointer is reported without being followed.
    for (int x = 0; x < StageGrid::columns; ++x)
        for (int y = 0; y < StageGrid::rows; ++y)
            for (auto* occupant : stage.getGrid().getCell (x, y)->occupants)
                EXPECT_TRUE (stage.getTiles().contains (occupant)) << x << " " << y;

    // A file cannot ask for more copies than there are cells.
    juce::String many;
    // The first of the 1000 entries moves the tile itself, which leaves 999 requests for copies
    // against the limit.
    for (int i = 0; i < 1000; ++i)
        many << "<INSTRUMENT code=\"INSTRUMENT_003\" pos=\"" << (i % 20) << " 1\"/>";
    stage.applyPositions (*grid (many));
    EXPECT_EQ (stage.getCopies().size(), OrchestraWindow::maxCopies);
}

TEST (StageLayout, KitsPlaceTheirPicturesInsideTheKit)
{
    ScopedViews views;
    auto& stage = views.stage();
    auto* kit = dynamic_cast<OrchestraWindowInstrumentDrums*> (stage.findTile ("INSTRUMENT_065"));
    auto* keyboard = dynamic_cast<OrchestraWindowInstrumentPiano*> (stage.findTile ("INSTRUMENT_072"));
    // A missing tile and a tile of another class both end here, because dynamic_cast passes null
    // through.
    ASSERT_NE (kit, nullptr);
    ASSERT_NE (keyboard, nullptr);

    // The content is a list of indices into the palette, and the palette picture itself carries x
    // and y. The names come out in content order, so a picture placed later stands further right
    // in the expected text.
    auto placed = [] (const OrchestraWindowInstrumentDrums& k) {
        juce::StringArray names;
        for (auto i : k.getContent())
            names.add (k.getPalette()[i].name + "@" + juce::String (k.getPalette()[i].x) + "," + juce::String (k.getPalette()[i].y));
        return names.joinIntoString (" ");
    };

    // The whip comes before the first CONTENT and is skipped, and the name missing from the
    // palette is dropped. The triangle's -5 and 9 are limited to 0 and 1.
    kit->restoreFromXml (*juce::parseXML (R"(<INSTRUMENT code="INSTRUMENT_065" pos="7 0">
        <OTHER imgName="Perc_1x1Whip_png" x="0" y="0"/>
        <CONTENT imgName="Perc_1x2Snare_png" x="0" y="0"/>
        <CONTENT imgName="Perc_2x2BassDrum_png" x="2" y="0"/>
        <MORE imgName="Perc_1x1Triangle_png" x="-5" y="9"/>
        <CONTENT imgName="Perc_9x9Nothing_png" x="0" y="0"/></INSTRUMENT>)"));
    // A 2 x 2 at x 2 moves to x 1 and pushes out nothing it does not overlap; children
    // after the first CONTENT count whatever their tag, and stay inside the kit: the
    // triangle lands at 0 1 and pushes the snare out.
    EXPECT_EQ (placed (*kit), "Perc_2x2BassDrum_png@1,0 Perc_1x1Triangle_png@0,1");
    // The snare needs 0 0 and 0 1, so it pushes out the triangle at 0 1; the drum in columns 1 and
    // 2 stays.
    kit->place ("Perc_1x2Snare_png", 0, 0);
    EXPECT_EQ (placed (*kit), "Perc_2x2BassDrum_png@1,0 Perc_1x2Snare_png@0,0");
    // Overlapping one of the snare's two cells is enough to remove the whole snare.
    kit->place ("Perc_1x1Whip_png", 0, 1);
    EXPECT_EQ (placed (*kit), "Perc_2x2BassDrum_png@1,0 Perc_1x1Whip_png@0,1");
    // A 3 x 2 picture fills the kit, so everything placed before it goes.
    kit->place ("Perc_3x2FullSet_BellsGongs_png", 0, 0);
    EXPECT_EQ (placed (*kit), "Perc_3x2FullSet_BellsGongs_png@0,0");

    const auto written = kit->createXml();
    EXPECT_EQ (written->getStringAttribute ("pos"), "7 0");
    // Only pictures still in the content are written; those pushed out leave no child element.
    ASSERT_EQ (written->getNumChildElements(), 1);
    EXPECT_EQ (written->getChildElement (0)->getStringAttribute ("imgName"), "Perc_3x2FullSet_BellsGongs_png");

    // A keyboard starts with its piano; an entry without CONTENT (as every default entry
    // is) empties it.
    OrchestraWindowInstrumentPiano fresh (keyboard->getInstrument(), keyboard->getTemplate(), stage.getGrid());
    // Built directly and never given an entry, so it still has its starting picture, while the
    // stage's own keyboard has already been through the default layout.
    EXPECT_EQ (placed (fresh), "Keyboard_02_piano_png@0,0");
    EXPECT_EQ (placed (*keyboard), "");
    // Puts something in first; the keyboard is already empty here, and the check after the restore
    // would otherwise pass even if nothing had been cleared.
    keyboard->place ("Keyboard_02_celesta_png", 0, 0);
    keyboard->restoreFromXml (*juce::parseXML (R"(<INSTRUMENT code="INSTRUMENT_072" pos="1 2"/>)"));
    EXPECT_EQ (placed (*keyboard), "");
    // Emptying the content leaves the palette alone, so both pictures can still be placed.
    EXPECT_EQ (keyboard->getPalette().size(), 2u);
}

TEST (StageLayout, SavingKeepsWhatIsNotShown)
{
    // Flutes 1 and 2 are in the piece; flute 3 is not, and flute 4 is hidden.
    ScopedViews views ({ "003", "004" });
    auto& stage = views.stage();
    stage.applyPositions (*grid (R"(<INSTRUMENT code="INSTRUMENT_003" pos="4 5" hide="0"/>
                                   <INSTRUMENT code="INSTRUMENT_004" pos="6 7" hide="0"/>
                                   <INSTRUMENT code="INSTRUMENT_005" pos="8 9" hide="0"/>
                                   <INSTRUMENT code="INSTRUMENT_006" pos="10 11" hide="1"/>
                                   <INSTRUMENT code="INSTRUMENT_003" pos="2 2" hide="0"/>
                                   <INSTRUMENT code="INSTRUMENT_005" pos="3 3" hide="0"/>)"));
    // Makes visibility depend on the instrument being in the piece as well as on its hide flag.
    // The positions were applied before this was set, so tiles and copies are refreshed by hand
    // below.
    stage.getGrid().followPresence = true;
    for (auto* list : { &stage.getTiles(), &stage.getCopies() })
        for (auto* tile : *list)
            tile->refreshVisibility();

    EXPECT_TRUE (stage.findTile ("INSTRUMENT_003")->isVisible());
    // Its hide flag is 0; it is invisible purely because flute 3 is not in the piece.
    EXPECT_FALSE (stage.findTile ("INSTRUMENT_005")->isVisible());
    EXPECT_FALSE (stage.findTile ("INSTRUMENT_006")->isVisible());
    ASSERT_EQ (stage.getCopies().size(), 2);
    EXPECT_TRUE (stage.getCopies()[0]->isVisible());
    EXPECT_FALSE (stage.getCopies()[1]->isVisible()); // a copy follows presence too

    // Taken while flute 3 is invisible, to show that absence does not leak into the saved hide
    // flag.
    const auto saved = stage.createPositionsXml();
    // Finds the entry numbered which, from 0, among those with this code. The && lets the count
    // drop only on a matching code: with which = 1 the first match compares 1 and leaves 0, and
    // the second match is returned. The tile's entry has to precede its copy's, because reading
    // takes the first one as the tile.
    auto entryOf = [&] (const juce::String& code, int which = 0) -> juce::String {
        for (auto* entry : saved->getChildIterator())
            if (entry->getStringAttribute ("code") == code && which-- == 0)
                return entry->getStringAttribute ("pos") + "/" + entry->getStringAttribute ("hide");
        return "none";
    };
    EXPECT_EQ (entryOf ("INSTRUMENT_003"), "4 5/0");
    EXPECT_EQ (entryOf ("INSTRUMENT_005"), "8 9/0");  // absent: written back as read
    EXPECT_EQ (entryOf ("INSTRUMENT_006"), "10 11/1"); // hidden: keeps its place and flag
    EXPECT_EQ (entryOf ("INSTRUMENT_003", 1), "2 2/0");
    EXPECT_EQ (entryOf ("INSTRUMENT_005", 1), "3 3/0");

    // When the absent flute's track arrives, its tile and copy show.
    views.tracks.attach (views.node ("005"));
    // Lets the message thread handle the arrival; visibility is not expected to change before
    // that.
    MessageLoop::pump (30);
    EXPECT_TRUE (stage.findTile ("INSTRUMENT_005")->isVisible());
    EXPECT_TRUE (stage.getCopies()[1]->isVisible());
    EXPECT_FALSE (stage.findTile ("INSTRUMENT_006")->isVisible());
}

TEST (StageLayout, PositionsRoundTripThroughAPieceFile)
{
    ScopedViews views;
    auto& stage = views.stage();
    // createTempFile just picks an unused name, so the folder still has to be created.
    const auto folder = juce::File::createTempFile ("piece");
    folder.createDirectory();
    PieceDataManager::metadataFile (folder).replaceWithText (
        "<PIECE_DATA><GLOBAL/><POSITIONS_INSTRUMENTS_GRID>"
        "<INSTRUMENT code=\"INSTRUMENT_077\" pos=\"8 11\" hide=\"0\"/>"
        "<INSTRUMENT code=\"INSTRUMENT_077\" pos=\"7 11\" hide=\"0\"/>"
        "<INSTRUMENT code=\"INSTRUMENT_077\" pos=\"7 12\" hide=\"0\"/>"
        "<INSTRUMENT code=\"INSTRUMENT_078\" pos=\"6 11\" hide=\"1\"/>"
        "<INSTRUMENT code=\"INSTRUMENT_065\" pos=\"7 0\" hide=\"0\"><CONTENT imgName=\"Perc_1x2Snare_png\" x=\"2\" y=\"0\"/></INSTRUMENT>"
        "</POSITIONS_INSTRUMENTS_GRID></PIECE_DATA>");

    auto* store = PieceDataManager::getInstance();
    // Called on the test's own thread, so the stage already has the new positions when this
    // returns. The worker test below shows the other case.
    store->loadPiece (folder);
    EXPECT_EQ (positionOf (*stage.findTile ("INSTRUMENT_077")), "8 11");
    EXPECT_EQ (stage.getCopies().size(), 2);

    const auto copyFolder = juce::File::createTempFile ("copy");
    copyFolder.createDirectory();
    // Saved to a second folder, so that what is parsed next was written by savePiece and is not
    // the text put down above.
    store->savePiece (copyFolder);
    auto written = juce::parseXML (PieceDataManager::metadataFile (copyFolder));
    ASSERT_NE (written, nullptr);
    auto* positions = written->getChildByName ("POSITIONS_INSTRUMENTS_GRID");
    ASSERT_NE (positions, nullptr);

    // Applying what was written gives the same layout again, copies included.
    const auto before = stage.createPositionsXml();
    // Disturbs the layout first: the tile goes to 0 0 and one copy remains instead of two. Without
    // this, the comparison would hold even if applying the written element did nothing.
    stage.applyPositions (*grid ("<INSTRUMENT code=\"INSTRUMENT_077\" pos=\"0 0\"/><INSTRUMENT code=\"INSTRUMENT_077\" pos=\"1 1\"/>"));
    stage.applyPositions (*positions);
    // With false the order of attributes must match too, so this also fixes the order in which
    // they are written.
    EXPECT_TRUE (stage.createPositionsXml()->isEquivalentTo (before.get(), false));
    EXPECT_EQ (stage.getCopies().size(), 2);
    EXPECT_TRUE (stage.findTile ("INSTRUMENT_078")->isHidden());
    auto* kit = dynamic_cast<OrchestraWindowInstrumentDrums*> (stage.findTile ("INSTRUMENT_065"));
    // Guards the index on the next line. The snare is one cell wide, so x = 2 is the last column
    // of the kit and is kept unshifted.
    ASSERT_EQ (kit->getContent().size(), 1u);
    EXPECT_EQ (kit->getPalette()[kit->getContent()[0]].x, 2);

    folder.deleteRecursively();
    copyFolder.deleteRecursively();
}

TEST (StageLayout, AWorkerHandsTheGridToTheMessageThread)
{
    ScopedViews views;
    auto& stage = views.stage();
    const auto folder = juce::File::createTempFile ("piece");
    folder.createDirectory();
    PieceDataManager::metadataFile (folder).replaceWithText (
        "<PIECE_DATA><GLOBAL/><POSITIONS_INSTRUMENTS_GRID>"
        "<INSTRUMENT code=\"INSTRUMENT_003\" pos=\"12 13\" hide=\"0\"/>"
        "</POSITIONS_INSTRUMENTS_GRID></PIECE_DATA>");
    auto* store = PieceDataManager::getInstance();
    const auto saved = juce::File::createTempFile ("saved");
    saved.createDirectory();

    // The worker reads and saves: the stage is not touched on its thread, and its save
    // writes the element read, which the stage has not applied yet.
    std::thread worker ([&] {
        store->loadPiece (folder);
        store->savePiece (saved);
    });
    // Waiting for the worker does not run the message loop, so any hand-over is still pending and
    // the flute must be at its default 9 8.
    worker.join();
    EXPECT_EQ (positionOf (*stage.findTile ("INSTRUMENT_003")), "9 8");
    auto written = juce::parseXML (PieceDataManager::metadataFile (saved));
    ASSERT_NE (written, nullptr);
    EXPECT_EQ (written->getChildByName ("POSITIONS_INSTRUMENTS_GRID")->getChildElement (0)->getStringAttribute ("pos"), "12 13");

    // The element read by the worker reaches the stage here, on the message thread.
    MessageLoop::pump (30);
    EXPECT_EQ (positionOf (*stage.findTile ("INSTRUMENT_003")), "12 13");

    // A worker's save after that writes the stage as it last was, all 152 tiles of it.
    std::thread second ([&] { store->savePiece (saved); });
    second.join();
    written = juce::parseXML (PieceDataManager::metadataFile (saved));
    auto* positions = written->getChildByName ("POSITIONS_INSTRUMENTS_GRID");
    ASSERT_NE (positions, nullptr);
    // The piece file named one instrument, so the full count shows that this save came from the
    // stage and not from the element read earlier. No instrument had a second entry, hence no
    // copies on top.
    EXPECT_EQ (positions->getNumChildElements(), 152);

    folder.deleteRecursively();
    saved.deleteRecursively();
}

// quintara-render lays the stage out without the view: both must agree tile for tile, and
// every layout the view applies seats the catalogue's instruments where its tiles stand.
TEST (StageLayout, TheViewAndTheLayoutWithoutWindowsAgreeAndSeatTheInstruments)
{
    ScopedViews views;
    auto& stage = views.stage();
    auto& catalogue = *InstrumentMapper::getInstance();

    // The sizes are compared first because std::equal reads as many elements from b as a has.
    // Order counts: the two lists must match pairwise.
    auto same = [] (const std::vector<SeatPlacement::Tile>& a, const std::vector<SeatPlacement::Tile>& b) {
        return a.size() == b.size()
            && std::equal (a.begin(), a.end(), b.begin(), [] (const SeatPlacement::Tile& x, const SeatPlacement::Tile& y) {
                   return x.instrument == y.instrument && x.cells == y.cells && x.hidden == y.hidden;
               });
    };
    // Works the seats out again from the stage's current tiles and compares them with what the
    // catalogue's nodes hold. The comparison is exact, without a tolerance, so the nodes must have
    // been given the result of the same calculation.
    auto seatedAsTheTilesSay = [&] {
        const auto seats = SeatPlacement::place (stage.seatTiles());
        for (const auto& [name, seat] : seats)
        {
            const auto* node = catalogue.findNode (name);
            // A seat whose name the catalogue does not know counts as a failure.
            if (node == nullptr || node->getSeatLeft() != seat.left || node->getSeatRight() != seat.right)
                return false;
        }
        // An empty result would pass the loop without comparing anything, so it is refused.
        return ! seats.empty();
    };

    stage.applyStandardSeating();
    // A null element asks tilesFor for the standard layout.
    EXPECT_TRUE (same (stage.seatTiles(), StageLayout::tilesFor (catalogue, nullptr)));
    EXPECT_TRUE (seatedAsTheTilesSay());

    // Mixes a copy, a single number, a hidden tile and numbers out of range, so both ways of
    // reading entries have to treat these cases alike.
    const auto stored = grid (R"(<INSTRUMENT code="INSTRUMENT_003" pos="0 14"/>
                                <INSTRUMENT code="INSTRUMENT_003" pos="19 14"/>
                                <INSTRUMENT code="INSTRUMENT_004" pos="5"/>
                                <INSTRUMENT code="INSTRUMENT_005" pos="2 3" hide="1"/>
                                <INSTRUMENT code="INSTRUMENT_061" pos="17 0"/>
                                <INSTRUMENT code="INSTRUMENT_006" pos="99999999999999999999 -7777777777"/>)");
    stage.applyPositions (*stored);
    EXPECT_TRUE (same (stage.seatTiles(), StageLayout::tilesFor (catalogue, stored.get())));
    EXPECT_TRUE (seatedAsTheTilesSay());
    // The two flutes' tiles: the middle of the front; the timpani (3 x 2 at 17, 0) far right at the back.
    const auto& flute = views.node ("003");
    // Columns 0 and 19 average 9.5, and -0.8 + 1.6 x 9.5 / 19 = 0, the centre, so both sides are
    // equally loud.
    EXPECT_NEAR (flute.getSeatLeft(), flute.getSeatRight(), 1.0e-6f);
    const auto& timpani = views.node ("061");
    const double timpaniPan = -0.8 + 1.6 * 18.0 / 19.0; // its centre cell: column 18
    // The pan is about 0.716, which makes the right side roughly 4.4 times the left. Taking the
    // ratio cancels any level factor common to both sides, so distance does not disturb the check.
    EXPECT_NEAR (timpani.getSeatRight() / timpani.getSeatLeft(), std::tan ((timpaniPan + 1.0) * juce::MathConstants<double>::pi / 4.0), 1.0e-4);
    // Compares overall level, independent of pan: row 0 at the back must be quieter than row 14 at
    // the front.
    EXPECT_LT (std::hypot (timpani.getSeatLeft(), timpani.getSeatRight()), std::hypot (flute.getSeatLeft(), flute.getSeatRight()));
}
