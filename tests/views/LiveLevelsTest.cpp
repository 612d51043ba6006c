#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/MainContentComponent.h"
#include "audio/InstrumentMapper.h"
#include "pieces/GlobalPieceLoader.h"
#include "pieces/LibraryPaths.h"
#include "transport/InstrumentPlayer.h"
#include "views/MonitoringWindow.h"
#include "views/OrchestraWindow.h"
#include "../support/GeneratedPiece.h"
#include "../support/MessageLoop.h"
#include "../support/ScopedHome.h"

namespace
{
float rowLevel (const char* code)
{
    auto* node = InstrumentMapper::getInstance()->findInstrument (code);
    return AudioControllerMonitoringComponent::panelFor (node)->getRow()->volumeSlider.getLevel();
}

/** Stands in for the sound card at 44.1 kHz, 512 frames a block, paced as a device is:
    ALSA's null device takes blocks as fast as they come, and the piece would be over
    before the first level is computed. */
class PacedDevice
{
public:
    explicit PacedDevice (juce::AudioSource& source)
        : thread ([this, &source] {
              source.prepareToPlay (blockSize, 44100.0);
              juce::AudioBuffer<float> buffer (2, blockSize);
              auto next = std::chrono::steady_clock::now();
              while (running.load())
              {
                  source.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, blockSize));
                  next += std::chrono::microseconds (blockSize * 1000000 / 44100);
                  std::this_thread::sleep_until (next);
              }
          })
    {
    }

    ~PacedDevice()
    {
        running.store (false);
        thread.join();
    }

private:
    static constexpr int blockSize = 512;
    std::atomic<bool> running { true };
    std::thread thread;
};
} // namespace

// The player window plays a piece with a loud flute and a silent one on an audio thread
// paced like a device while the message loop runs: the mixer's levels and the stage's
// glow follow what is heard.
TEST (LiveLevels, TheLoudStripRisesTheSilentOneStaysAndMutingBringsItDown)
{
    ScopedHome home;
    // No sound card opens: the paced thread below is the device.
    home.root.getChildFile (".asoundrc").replaceWithText ("pcm.!default { type hw card 99 }\n");
    const PieceId id { false, "Test", "Test_Levels" };
    const auto audio = LibraryPaths::pieceFolder (id).getChildFile ("Audio Files");
    audio.createDirectory();
    const juce::int64 frames = 44100 * 20;
    GeneratedPiece::writeWav (audio.getChildFile ("003_loud.wav"), frames, GeneratedPiece::constant (0.05f), 2, 16, 44100.0);
    GeneratedPiece::writeWav (audio.getChildFile ("004_silent.wav"), frames, GeneratedPiece::constant (0.0f), 2, 16, 44100.0);

    struct Player
    {
        MainContentComponent* window = MainContentComponent::getInstance();
        ~Player() { MainContentComponent::deleteInstance(); }
    } player;
    auto* window = player.window;
    // The mixer comes with the rest of the start, once the window is on screen.
    window->finishStart();
    GlobalPieceLoader::getInstance()->openPiece (id);
    ASSERT_TRUE (GlobalPieceLoader::getInstance()->isPieceOpen());
    ASSERT_EQ (window->deviceManager.getCurrentAudioDevice(), nullptr);
    PacedDevice device (*window);
    window->setPlaying (true);

    ASSERT_TRUE (MessageLoop::runUntil ([] { return rowLevel ("003") > 0.3f; }, 5000))
        << "the loud flute's level is " << rowLevel ("003") << ", the reference track's state "
        << InstrumentPlayer::getInstance()->getReferenceState();
    EXPECT_LT (rowLevel ("004"), 0.01f);

    auto* loud = OrchestraWindow::getInstance()->findTile ("INSTRUMENT_003");
    auto* silent = OrchestraWindow::getInstance()->findTile ("INSTRUMENT_004");
    EXPECT_GT (loud->getRedGlow(), 0.1f);
    EXPECT_LT (silent->getRedGlow(), 0.01f);
    // Tiles of instruments the piece has are shown; the others are not.
    EXPECT_TRUE (loud->isVisible());
    EXPECT_FALSE (OrchestraWindow::getInstance()->findTile ("INSTRUMENT_005")->isVisible());
    const float loudLevel = rowLevel ("003");

    // What the views show while it plays, kept for looking at.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    for (auto [view, name] : { std::pair<juce::Component*, const char*> { OrchestraWindow::getInstance(), "quintara-stage-playing.png" },
                               std::pair<juce::Component*, const char*> { MonitoringWindow::getInstance(), "quintara-mixer-playing.png" } })
    {
        folder.getChildFile (name).deleteFile();
        juce::FileOutputStream out (folder.getChildFile (name));
        juce::PNGImageFormat().writeImageToStream (view->createComponentSnapshot (view->getLocalBounds()), out);
    }

    // Muting in the mixer: the level falls, the glow with it, and the picture is muted.
    auto* node = InstrumentMapper::getInstance()->findInstrument ("003");
    AudioControllerMonitoringComponent::panelFor (node)->getRow()->muteButton.triggerClick();
    EXPECT_TRUE (MessageLoop::runUntil ([] { return rowLevel ("003") < 0.05f; }, 5000)) << "after muting the level is " << rowLevel ("003");
    EXPECT_LT (rowLevel ("003"), loudLevel);
    EXPECT_LT (loud->getRedGlow(), 0.01f);
    EXPECT_TRUE (loud->showsMutedPicture());

    window->setPlaying (false);
}
