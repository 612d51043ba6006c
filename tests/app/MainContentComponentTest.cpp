#include <gtest/gtest.h>

#include "app/MainContentComponent.h"
#include "pieces/GlobalPieceLoader.h"
#include "pieces/LibraryPaths.h"
#include "transport/InstrumentPlayer.h"
#include "../support/GeneratedPiece.h"
#include "../support/ScopedHome.h"

namespace
{
// A store piece with bars and a score, and a user piece without either.
struct Library
{
    ScopedHome home;
    const PieceId withBars { false, "Haydn", "Haydn_Symphony94_Andante" };
    const PieceId userTake { true, "Me", "My take" };

    Library()
    {
        // The player window opens the default sound device: here it discards what it gets.
        home.root.getChildFile (".asoundrc").replaceWithText ("pcm.!default { type null }\n");

        for (const auto& id : { withBars, userTake })
            GeneratedPiece::writeSimplePiece (LibraryPaths::pieceFolder (id), 44100);
        const auto store = LibraryPaths::pieceFolder (withBars);
        store.getChildFile ("QuinMeta.qntb").replaceWithText (
            "<PIECE_DATA><GLOBAL/><BARS><click sample=\"0\" index=\"1\"/><click sample=\"22050\" index=\"2\"/></BARS></PIECE_DATA>");
        store.getChildFile ("Resources/Partition").createDirectory();
        store.getChildFile ("Resources/Partition/score.pdf").replaceWithText ("%PDF-1.4");

        // As an imported recording gets it: the default metadata, without bars.
        LibraryPaths::pieceFolder (userTake).getChildFile ("QuinMeta.qntb").replaceWithText ("<PIECE_DATA><GLOBAL/><BARS/></PIECE_DATA>");
    }
};
} // namespace

TEST (MainContentComponent, TheButtonsFollowTheOpenPiece)
{
    Library library;
    auto* window = MainContentComponent::getInstance();
    EXPECT_EQ (window->getWidth(), 990);
    EXPECT_EQ (window->getHeight(), 150);

    // Nothing open: every control that acts on a piece is disabled.
    for (auto* button : { &window->playButton, &window->rewindButton, &window->fastForwardButton, &window->nextBarButton,
                          &window->previousBarButton, &window->scoreButton, &window->drawerButton })
        EXPECT_FALSE (button->isEnabled()) << button->getName();

    auto* loader = GlobalPieceLoader::getInstance();
    loader->openPiece (library.withBars);
    for (auto* button : { &window->playButton, &window->rewindButton, &window->fastForwardButton, &window->nextBarButton,
                          &window->previousBarButton, &window->scoreButton, &window->drawerButton, &window->orchestraButton })
        EXPECT_TRUE (button->isEnabled()) << button->getName();

    // A user's own recording: no bars, no score, no orchestra.
    loader->openPiece (library.userTake);
    EXPECT_TRUE (window->playButton.isEnabled());
    EXPECT_FALSE (window->nextBarButton.isEnabled());
    EXPECT_FALSE (window->previousBarButton.isEnabled());
    EXPECT_FALSE (window->scoreButton.isEnabled());
    EXPECT_FALSE (window->orchestraButton.isEnabled());

    // A failed open changes nothing.
    loader->openPiece ({ false, "Nobody", "Nothing" });
    EXPECT_TRUE (window->playButton.isEnabled());

    // Space toggles play and pause, which share one place.
    EXPECT_TRUE (window->isPlayButtonShown());
    window->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey));
    EXPECT_FALSE (window->isPlayButtonShown());
    window->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey));
    EXPECT_TRUE (window->isPlayButtonShown());

    // The wind buttons double the speed from ±4.
    auto* player = InstrumentPlayer::getInstance();
    window->fastForwardButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (player->getWind(), 4);
    window->fastForwardButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (player->getWind(), 8);
    window->rewindButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (player->getWind(), -4);

    MainContentComponent::deleteInstance();
}

TEST (MainContentComponent, TheSpeedKnobSnapsWithinFiveAndKeepsSix)
{
    Library library;
    auto* window = MainContentComponent::getInstance();

    for (auto [released, kept] : { std::pair { 5.0, 0.0 }, std::pair { -5.0, 0.0 }, std::pair { 6.0, 6.0 }, std::pair { -12.0, -12.0 } })
    {
        window->speedKnob.setValue (released, juce::sendNotificationSync);
        window->sliderDragEnded (&window->speedKnob);
        EXPECT_DOUBLE_EQ (window->speedKnob.getValue(), kept) << released;
    }

    window->keyPressed (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::ctrlModifier, 0));
    EXPECT_DOUBLE_EQ (window->volumeKnob.getValue(), 3.0);
    window->keyPressed (juce::KeyPress ('-', juce::ModifierKeys::ctrlModifier, 0));
    EXPECT_DOUBLE_EQ (window->speedKnob.getValue(), -17.0);

    MainContentComponent::deleteInstance();
}

TEST (MainContentComponent, TheDrawerSlidesOpenAndTheWindowFollowsIt)
{
    Library library;
    auto* window = MainContentComponent::getInstance();
    auto* drawer = window->getDrawer();
    ASSERT_NE (drawer, nullptr);
    EXPECT_FALSE (drawer->isVisible());

    GlobalPieceLoader::getInstance()->openPiece (library.withBars);
    ASSERT_TRUE (window->drawerButton.isEnabled());

    auto pumpUntil = [] (std::function<bool()> done) {
        for (int i = 0; i < 100 && ! done(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (15);
    };

    // Ten steps of 0.1: open, the window is the drawer's height plus 148.
    window->drawerButton.triggerClick();
    pumpUntil ([&] { return window->getDrawerOpenness() >= 1.0f; });
    EXPECT_TRUE (drawer->isVisible());
    EXPECT_EQ (window->getHeight(), (int) (drawer->getDrawerHeight() + 148.0f));
    EXPECT_EQ (drawer->getBounds(), juce::Rectangle<int> (18, 147, window->getWidth() - 36, (int) drawer->getDrawerHeight()));
    EXPECT_FALSE (window->drawerButton.getTransform().isIdentity());

    // A taller drawer makes a taller window.
    drawer->setDrawerHeight (300.0f);
    window->resized();
    EXPECT_EQ (window->getHeight(), 448);

    // Closed again: hidden, and the window is back to its own height.
    window->drawerButton.triggerClick();
    pumpUntil ([&] { return window->getDrawerOpenness() <= 0.0f; });
    EXPECT_FALSE (drawer->isVisible());
    EXPECT_EQ (window->getHeight(), 150);

    MainContentComponent::deleteInstance();
}
