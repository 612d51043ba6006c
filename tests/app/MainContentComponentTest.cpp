#include <gtest/gtest.h>

#include "app/MainContentComponent.h"
#include "app/PracticeMixExport.h"
#include "localisation/CommandTable.h"
#include "audio/InstrumentMapper.h"
#include "bookmarks/BookmarksManager.h"
#include "localisation/Captions.h"
#include "pieces/GlobalPieceLoader.h"
#include "pieces/LibraryPaths.h"
#include "transport/InstrumentPlayer.h"
#include "views/ControllerWindowsContainer.h"
#include "views/VisualisationWindow.h"
#include "../support/GeneratedPiece.h"
#include "../support/MessageLoop.h"
#include "../support/ScopedHome.h"
#include "../support/ScriptedDialogs.h"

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
    auto* commands = CommandTable::getInstance();
    EXPECT_TRUE (commands->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey), window));
    EXPECT_FALSE (window->isPlayButtonShown());
    // Held down, Space repeats: the repeats are taken and do nothing.
    EXPECT_TRUE (commands->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey), window));
    EXPECT_FALSE (window->isPlayButtonShown());
    commands->keyStateChanged (false, window);
    EXPECT_TRUE (commands->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey), window));
    EXPECT_TRUE (window->isPlayButtonShown());
    commands->keyStateChanged (false, window);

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

    // A held key presses once; pressed again and again, the speed stops doubling at 256
    // (an int would overflow after 29 presses).
    const juce::KeyPress forward (juce::KeyPress::rightKey, juce::ModifierKeys::ctrlModifier, 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE (commands->keyPressed (forward, window));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (player->getWind(), 4);
    for (int i = 0; i < 40; ++i)
    {
        commands->keyStateChanged (false, window);
        EXPECT_TRUE (commands->keyPressed (forward, window));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (player->getWind(), 256);
    for (int i = 0; i < 40; ++i)
    {
        commands->keyStateChanged (false, window);
        EXPECT_TRUE (commands->keyPressed (juce::KeyPress (juce::KeyPress::leftKey, juce::ModifierKeys::ctrlModifier, 0), window));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (player->getWind(), -256);
    player->setWind (0);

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

    auto* commands = CommandTable::getInstance();
    EXPECT_TRUE (commands->keyPressed (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::ctrlModifier, 0), window));
    EXPECT_DOUBLE_EQ (window->volumeKnob.getValue(), 3.0);
    EXPECT_TRUE (commands->keyPressed (juce::KeyPress ('-', juce::ModifierKeys::ctrlModifier, 0), window));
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

TEST (MainContentComponent, TheTopRowKeepsItsSectionsWhereItTypesABookmarkKey)
{
    Library library;
    const PieceId harpPiece { false, "Ravel", "Ravel_Harp_Piece" };
    GeneratedPiece::writeSimplePiece (LibraryPaths::pieceFolder (harpPiece), 44100, "063_harp", true);
    auto* window = MainContentComponent::getInstance();
    auto* loader = GlobalPieceLoader::getInstance();
    loader->openPiece (harpPiece);
    auto* manager = BookmarksManager::getInstance();
    for (const auto* name : { "B second", "A first" })
        manager->createBookmarkFile (BookmarksManager::newBookmarkFile (loader->bookmarkFolder(), name));
    manager->clearCurrentBookmark();
    auto* harps = InstrumentMapper::getInstance()->findInstrument ("063")->getParent()->getParent();
    auto* commands = CommandTable::getInstance();
    ASSERT_FALSE (harps->isSolo());

    // The top rows as the window system gives them: the French one types & é " ' ( - è _ ç à.
    using Row = SectionShortcuts::RowCharacters;
    const std::vector<Row> french { Row { '&', 0xE9, '"', '\'', '(', '-', 0xE8, '_', 0xE7, 0xE0 },
                                    Row { '1', '2', '3', '4', '5', '6', '7', '8', '9', '0' } };
    const std::vector<Row> us { Row { '1', '2', '3', '4', '5', '6', '7', '8', '9', '0' },
                                Row { '!', '@', '#', '$', '%', '^', '&', '*', '(', ')' } };

    // Each key as the window system hands it to the player window, in turn.
    struct Step
    {
        const std::vector<Row>* layout;
        int keyCode;
        bool harpsSoloed;
        const char* bookmark;
        int modifiers = 0;
    };
    const Step steps[] = {
        { &french, '-', true, "" }, // the sixth key: the harps, the sixth section
        { &french, '-', false, "" },
        { &french, 0xAD, false, "A first" }, // the keypad's minus, as JUCE's X11 peer names it
        { &french, 0xAD, false, "B second" },
        { &french, '+', false, "A first" }, // the keypad's plus
        { &french, '=', false, "B second" },
        { &french, '+', false, "A first", juce::ModifierKeys::shiftModifier }, // Shift+=
        { &french, '6', true, "A first" }, // a digit (the keypad's) counts in every layout
        { &us, '6', false, "A first" },
        { &us, '-', false, "B second" }, // not a top-row key here: the bookmarks'
    };
    const auto layoutBefore = commands->getSectionShortcuts().currentLayout;
    for (const auto& step : steps)
    {
        commands->getSectionShortcuts().currentLayout = [layout = step.layout] { return *layout; };
        EXPECT_TRUE (commands->keyPressed (juce::KeyPress (step.keyCode, juce::ModifierKeys (step.modifiers), 0), window)) << step.keyCode;
        commands->keyStateChanged (false, window);
        EXPECT_EQ (harps->isSolo(), step.harpsSoloed) << step.keyCode;
        EXPECT_EQ (manager->getCurrentBookmark().name, step.bookmark) << step.keyCode;
    }

    commands->getSectionShortcuts().currentLayout = layoutBefore;
    MainContentComponent::deleteInstance();
}

// The stage and the mixer take the keyboard when clicked: the player's keys answer there as
// they do in the player window (the loop, its fields, the bar steps, the drawer).
TEST (MainContentComponent, EveryPlayerKeyAnswersInTheViewsWindow)
{
    Library library;
    auto* window = MainContentComponent::getInstance();
    auto* loader = GlobalPieceLoader::getInstance();
    loader->openPiece (library.withBars);
    auto* player = InstrumentPlayer::getInstance();
    auto* views = ControllerWindowsContainer::getInstance();
    auto pump = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (50); };
    auto* commands = CommandTable::getInstance();
    // Each key pressed and let go in the views window.
    auto press = [commands, views] (const juce::KeyPress& key) {
        const bool taken = commands->keyPressed (key, views);
        commands->keyStateChanged (false, views);
        return taken;
    };

    ASSERT_FALSE (player->getRangeSlider().isEnabled());
    EXPECT_TRUE (press (juce::KeyPress ('l')));
    EXPECT_TRUE (player->getRangeSlider().isEnabled());

    const int from = player->getFromField().getValue();
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (player->getFromField().getValue(), from + 1);

    EXPECT_TRUE (press (juce::KeyPress ('d')));
    for (int i = 0; i < 100 && window->getDrawerOpenness() < 1.0f; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (15);
    EXPECT_GE (window->getDrawerOpenness(), 1.0f);

    // The bar step's button is clicked, as its shortcut clicks it in the player window.
    struct Clicks : juce::Button::Listener
    {
        int count = 0;
        void buttonClicked (juce::Button*) override { ++count; }
    } clicks;
    window->nextBarButton.addListener (&clicks);
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::rightKey)));
    pump();
    EXPECT_EQ (clicks.count, 1);
    window->nextBarButton.removeListener (&clicks);

    // Keys nothing takes stay unconsumed. Tab switches the stage view in the views window
    // only: in the player window it is left to the window system.
    EXPECT_FALSE (commands->keyPressed (juce::KeyPress ('q'), views));

    // The store windows answer the playing keys and the windows', not the others.
    EXPECT_TRUE (commands->keyPressed (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::ctrlModifier, 0), nullptr,
                                       CommandTable::answersInStoreWindows));
    EXPECT_FALSE (commands->keyPressed (juce::KeyPress ('l'), nullptr, CommandTable::answersInStoreWindows));
    EXPECT_FALSE (commands->keyPressed (juce::KeyPress ('5'), nullptr, CommandTable::answersInStoreWindows));
    const bool stageWanted = VisualisationWindow::isStageWanted();
    EXPECT_FALSE (commands->keyPressed (juce::KeyPress (juce::KeyPress::tabKey), window));
    EXPECT_EQ (VisualisationWindow::isStageWanted(), stageWanted);
    EXPECT_TRUE (commands->keyPressed (juce::KeyPress (juce::KeyPress::tabKey), views));
    EXPECT_NE (VisualisationWindow::isStageWanted(), stageWanted);
    commands->keyStateChanged (false, views);
    EXPECT_TRUE (commands->keyPressed (juce::KeyPress (juce::KeyPress::tabKey), views));
    EXPECT_EQ (VisualisationWindow::isStageWanted(), stageWanted);

    MainContentComponent::deleteInstance();
}

// ALSA's null device takes sound as fast as it is given: the player closes it within a
// few seconds and names it above the strip, instead of spinning the audio thread.
TEST (MainContentComponent, AnOutputThatDoesNotPlayIsClosedAndNamed)
{
    Library library;
    Captions::load();
    auto* window = MainContentComponent::getInstance();
    window->finishStart();
    if (window->deviceManager.getCurrentAudioDevice() == nullptr)
    {
        MainContentComponent::deleteInstance();
        GTEST_SKIP() << "no ALSA device opens here";
    }
    const auto name = window->deviceManager.getCurrentAudioDevice()->getName();

    for (int i = 0; i < 120 && ! window->getOutputProblem().isVisible(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    EXPECT_TRUE (window->getOutputProblem().isVisible());
    EXPECT_TRUE (window->getOutputProblem().getText().contains ("\"" + name + "\"")) << window->getOutputProblem().getText();
    EXPECT_TRUE (window->getOutputProblem().getText().contains ("does not play"));
    EXPECT_EQ (window->deviceManager.getCurrentAudioDevice(), nullptr);
    MainContentComponent::deleteInstance();
}

// An export renders on an engine of its own and needs no sound output: with none open yet,
// and with the null output that the player closes for not playing, Ctrl+E (and the menu's
// row, which asks the same command) is there once a piece is open and writes the file.
TEST (MainContentComponent, ThePracticeMixExportNeedsNoOutput)
{
    Library library;
    Captions::load();
    ScriptedDialogs dialogs;
    auto* window = MainContentComponent::getInstance();
    auto* commands = CommandTable::getInstance();
    auto* loader = GlobalPieceLoader::getInstance();
    int ends = 0;
    juce::File written;
    PracticeMixExport::onFinished = [&] (const juce::File& file, const juce::String&) {
        written = file;
        ++ends;
    };

    auto exportTo = [&] (const juce::String& name) {
        const auto out = library.home.root.getChildFile (name);
        dialogs.replyFile (out);
        EXPECT_TRUE (commands->canRun (CommandTable::exportMix)) << name;
        EXPECT_TRUE (commands->invoke (CommandTable::exportMix)) << name;
        const int before = ends;
        MessageLoop::runUntil ([&] { return ends > before; }, 30000);
        EXPECT_EQ (written, out) << name;
        // The whole piece: a second of sound at 44.1 kHz, and the fade's lead.
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (out));
        ASSERT_NE (reader, nullptr) << name;
        EXPECT_GE (reader->lengthInSamples, 44100) << name;
    };

    // No output open yet (the window's start has not opened one).
    EXPECT_FALSE (commands->canRun (CommandTable::exportMix)); // no piece
    loader->openPiece (library.withBars);
    ASSERT_EQ (window->deviceManager.getCurrentAudioDevice(), nullptr);
    exportTo ("before the output.wav");

    // ALSA's null device, closed by the player for racing.
    window->finishStart();
    if (window->deviceManager.getCurrentAudioDevice() != nullptr)
    {
        for (int i = 0; i < 120 && ! window->getOutputProblem().isVisible(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        ASSERT_EQ (window->deviceManager.getCurrentAudioDevice(), nullptr);
    }
    exportTo ("after the output closed.wav");

    // A piece opened while no output plays.
    loader->openPiece (library.userTake);
    exportTo ("another piece.wav");

    PracticeMixExport::onFinished = nullptr;
    MainContentComponent::deleteInstance();
}
