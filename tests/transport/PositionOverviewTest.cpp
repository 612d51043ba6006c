#include <gtest/gtest.h>

#include "audio/InstrumentMapper.h"
#include "pieces/GlobalPieceLoader.h"
#include "pieces/LibraryPaths.h"
#include "transport/BarNavigator.h"
#include "transport/InstrumentPlayer.h"
#include "transport/PositionOverview.h"
#include "../support/GeneratedPiece.h"
#include "../support/MessageLoop.h"
#include "../support/ScopedHome.h"

#include <cstdlib>

namespace
{
std::unique_ptr<BarNavigator> barsAt (std::initializer_list<juce::int64> starts)
{
    juce::String xml ("<BARS>");
    int number = 1;
    for (auto start : starts)
        xml << "<click sample=\"" << start << "\" index=\"" << number++ << "\"/>";
    auto bars = std::make_unique<BarNavigator>();
    bars->loadBars (juce::parseXML (xml + "</BARS>").get());
    return bars;
}

/** The cache folder of the test's own, for the life of the object. */
struct ScopedCacheHome
{
    ScopedCacheHome()
    {
        if (const char* old = std::getenv ("XDG_CACHE_HOME"))
            previous = old;
        ::setenv ("XDG_CACHE_HOME", folder.getFullPathName().toRawUTF8(), 1);
    }
    ~ScopedCacheHome()
    {
        if (previous.isEmpty())
            ::unsetenv ("XDG_CACHE_HOME");
        else
            ::setenv ("XDG_CACHE_HOME", previous.toRawUTF8(), 1);
        folder.deleteRecursively();
    }
    const juce::File folder = juce::File::createTempFile ("cache");
    juce::String previous;
};

/** The mean of the outline's left side over a share of the width (0 to 1). */
float meanLeft (const PositionOverview& overview, double from, double to)
{
    const auto& columns = overview.getColumnsLeft();
    const auto first = (size_t) (from * (double) columns.size()), last = (size_t) (to * (double) columns.size());
    float sum = 0.0f;
    for (auto c = first; c < last; ++c)
        sum += columns[c];
    return last > first ? sum / (float) (last - first) : -1.0f;
}
} // namespace

// A click goes to the start of the bar under it (the point itself without bars); a drag
// covers every bar it touches, whichever way it goes, up to the end of the piece.
TEST (PositionOverview, ClicksAndDragsMapToWholeBars)
{
    const auto barList = barsAt ({ 0, 1000, 2000, 3000 });
    const auto noBars = barsAt ({});
    const auto& bars = *barList;
    const auto& none = *noBars;
    const juce::int64 length = 4000;
    const int width = 400;

    struct Click
    {
        int x;
        juce::int64 target;
    };
    for (const auto& c : { Click { 0, 0 }, Click { 99, 0 }, Click { 100, 1000 }, Click { 150, 1000 }, Click { 399, 3000 },
                           Click { -5, 0 }, Click { 500, 3000 } })
        EXPECT_EQ (PositionOverview::clickTarget (c.x, width, length, bars), c.target) << c.x;
    EXPECT_EQ (PositionOverview::clickTarget (150, width, length, none), 1500);

    struct Drag
    {
        int x0, x1;
        std::pair<int, int> range;
    };
    for (const auto& d : { Drag { 50, 250, { 0, 3 } }, Drag { 250, 50, { 0, 3 } }, Drag { 10, 20, { 0, 1 } },
                           Drag { 390, 400, { 3, 4 } }, Drag { 120, 180, { 1, 2 } }, Drag { -40, 900, { 0, 4 } } })
        EXPECT_EQ (PositionOverview::dragRange (d.x0, d.x1, width, length, bars), d.range) << d.x0 << " to " << d.x1;
    EXPECT_EQ (PositionOverview::dragRange (50, 250, width, length, none), std::make_pair (-1, -1));
}

// Over a piece in the player: the outline is the stems' peaks times their gains (a muted
// section leaves it at once), kept in the cache for the next opening, and made again for a
// stem whose file changed or when the cache file is damaged.
TEST (PositionOverview, TheOutlineFollowsTheMixAndTheCacheFollowsTheFiles)
{
    ScopedHome home;
    ScopedCacheHome cache;
    const PieceId id { false, "Test", "Overview_Piece" };
    const auto folder = LibraryPaths::pieceFolder (id);
    const auto audio = folder.getChildFile ("Audio Files");
    audio.createDirectory();
    const juce::int64 frames = 44100 * 4;
    // The flute plays the first half only; the violins all through.
    GeneratedPiece::writeWav (audio.getChildFile ("001_flute.wav"), frames,
                              [frames] (int, juce::int64 frame) { return frame < frames / 2 ? 0.6f : 0.0f; }, 2, 16, 44100.0);
    const auto violins = audio.getChildFile ("077_violins.wav");
    GeneratedPiece::writeWav (violins, frames, GeneratedPiece::constant (0.3f), 2, 16, 44100.0);
    folder.getChildFile ("QuinMeta.qntb").replaceWithText ("<PIECE_DATA><GLOBAL/><BARS/></PIECE_DATA>");

    auto* player = InstrumentPlayer::getInstance();
    player->setSize (990, 60);
    auto& overview = player->getOverview();
    auto* loader = GlobalPieceLoader::getInstance();
    loader->setEngine (&player->getEngine());
    auto open = [&] {
        loader->closePiece();
        loader->openPiece (id);
        EXPECT_TRUE (MessageLoop::runUntil ([&] { overview.update(); return overview.isComplete(); }, 20000));
        overview.update();
    };

    open();
    EXPECT_EQ (overview.getNumStems(), 2);
    EXPECT_EQ (overview.getBuilder()->getStemsRead(), 2);
    EXPECT_NEAR (meanLeft (overview, 0.05, 0.45), 0.9f, 0.02f);
    EXPECT_NEAR (meanLeft (overview, 0.55, 0.95), 0.3f, 0.02f);

    // The strings muted: only the flute is left, at once.
    AudioController* strings = nullptr;
    for (auto* section : InstrumentMapper::getInstance()->getSections())
        if (section->getName() == "SECTION_STRINGS")
            strings = section;
    ASSERT_NE (strings, nullptr);
    strings->setMute (true);
    overview.update();
    EXPECT_NEAR (meanLeft (overview, 0.05, 0.45), 0.6f, 0.02f);
    EXPECT_NEAR (meanLeft (overview, 0.55, 0.95), 0.0f, 0.01f);
    strings->setMute (false);

    // Opened again: everything from the cache.
    const auto cacheFile = WaveOverview::cacheFileFor (folder);
    ASSERT_TRUE (cacheFile.existsAsFile());
    EXPECT_TRUE (cacheFile.isAChildOf (cache.folder));
    open();
    EXPECT_EQ (overview.getNumStems(), 2);
    EXPECT_EQ (overview.getBuilder()->getStemsRead(), 0);
    EXPECT_NEAR (meanLeft (overview, 0.55, 0.95), 0.3f, 0.02f);

    // The violins recorded again, softer: that stem alone is read again.
    GeneratedPiece::writeWav (violins, frames, GeneratedPiece::constant (0.1f), 2, 16, 44100.0);
    violins.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (10));
    open();
    EXPECT_EQ (overview.getBuilder()->getStemsRead(), 1);
    EXPECT_NEAR (meanLeft (overview, 0.55, 0.95), 0.1f, 0.02f);

    // A damaged cache file is not trusted: every stem is read, and the file written whole.
    cacheFile.replaceWithText ("QOVW and then nonsense");
    open();
    EXPECT_EQ (overview.getBuilder()->getStemsRead(), 2);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (cacheFile.loadFileAsData (bytes));
    const auto stems = WaveOverview::parse (bytes.getData(), bytes.getSize());
    ASSERT_TRUE (stems.has_value());
    EXPECT_EQ (stems->size(), 2u);

    loader->closePiece();
    loader->setEngine (nullptr);
}

// A drag over the bars switches the loop on over them.
TEST (PositionOverview, ADragLoopsTheBarsItCovers)
{
    ScopedHome home;
    ScopedCacheHome cache;
    const PieceId id { false, "Test", "Bars_Piece" };
    const auto folder = GeneratedPiece::writeSimplePiece (LibraryPaths::pieceFolder (id), 44100 * 4);
    juce::String bars ("<PIECE_DATA><GLOBAL/><BARS>");
    for (int i = 0; i < 4; ++i)
        bars << "<click sample=\"" << i * 44100 << "\" index=\"" << i + 1 << "\"/>";
    folder.getChildFile ("QuinMeta.qntb").replaceWithText (bars + "</BARS></PIECE_DATA>");

    auto* player = InstrumentPlayer::getInstance();
    auto* loader = GlobalPieceLoader::getInstance();
    loader->setEngine (&player->getEngine());
    loader->openPiece (id);
    ASSERT_FALSE (player->getRangeSlider().isEnabled());

    player->getOverview().onLoopDrag (1, 3);
    MessageLoop::runUntil ([] { return false; }, 200);
    EXPECT_TRUE (player->getRangeSlider().isEnabled());
    EXPECT_EQ (player->getFromField().getValue(), 1);
    EXPECT_EQ (player->getToField().getValue(), 3);
    EXPECT_TRUE (player->getEngine().isLoopEnabled());

    player->toggleLoop(); // off again, for the tests that follow
    loader->closePiece();
    loader->setEngine (nullptr);
}
