#include <gtest/gtest.h>

#include "app/AudioOutputPage.h"
#include "app/MainContentComponent.h"
#include "localisation/AudioOutputState.h"
#include "audio/InstrumentMapper.h"
#include "localisation/Captions.h"
#include "pieces/GlobalPieceLoader.h"
#include "pieces/LibraryPaths.h"
#include "transport/InstrumentPlayer.h"
#include "../support/FakeAudioDevices.h"
#include "../support/GeneratedPiece.h"
#include "../support/ScopedConfigHome.h"
#include "../support/ScopedHome.h"

namespace
{
std::unique_ptr<juce::AudioDeviceManager> fakeManager()
{
    auto manager = std::make_unique<juce::AudioDeviceManager>();
    manager->addAudioDeviceType (std::make_unique<FakeAudioDeviceType> (juce::StringArray { "Card A", "Card B" }));
    manager->setCurrentAudioDeviceType ("Fake", false);
    return manager;
}
} // namespace

// What the user picks on the page is written at once and opens again at the next start:
// the device, its rate and its buffer.
TEST (AudioOutputPage, TheChosenOutputRateAndBufferOpenAgainAtTheNextStart)
{
    ScopedConfigHome home;
    Captions::load();
    {
        auto manager = fakeManager();
        ASSERT_EQ (manager->initialise (0, 2, nullptr, true), "");
        AudioOutputPage page (*manager);

        auto setup = manager->getAudioDeviceSetup();
        setup.outputDeviceName = "Card B";
        setup.sampleRate = 48000.0;
        setup.bufferSize = 256;
        ASSERT_EQ (manager->setAudioDeviceSetup (setup, true), "");
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        const auto written = AudioOutputState::load();
        ASSERT_NE (written, nullptr) << "the page keeps a change as it happens";
        EXPECT_EQ (AudioOutputState::outputDeviceName (*written), "Card B");
        manager->closeAudioDevice();
    }

    const auto saved = AudioOutputState::load();
    ASSERT_NE (saved, nullptr);
    auto manager = fakeManager();
    ASSERT_EQ (manager->initialise (0, 2, saved.get(), true), "");
    auto* device = manager->getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getName(), "Card B");
    EXPECT_EQ (device->getCurrentSampleRate(), 48000.0);
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 256);
    EXPECT_EQ (AudioOutputPage::missingSavedOutput (*manager, *saved), "");
    manager->closeAudioDevice();
}

// A saved output that is gone: the default output plays, the missing one is named, and
// the choice stays saved for when it comes back.
TEST (AudioOutputPage, AMissingSavedOutputGivesWayToTheDefaultAndStaysChosen)
{
    ScopedConfigHome home;
    const auto saved = juce::parseXML (R"(<DEVICESETUP deviceType="Fake" audioOutputDeviceName="Card Gone" audioDeviceRate="48000"/>)");
    auto manager = fakeManager();
    EXPECT_EQ (manager->initialise (0, 2, saved.get(), true), "");
    ASSERT_NE (manager->getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (manager->getCurrentAudioDevice()->getName(), "Card A");
    EXPECT_EQ (AudioOutputPage::missingSavedOutput (*manager, *saved), "Card Gone");

    ASSERT_TRUE (AudioOutputPage::saveChoice (*manager));
    const auto kept = AudioOutputState::load();
    ASSERT_NE (kept, nullptr);
    EXPECT_EQ (AudioOutputState::outputDeviceName (*kept), "Card Gone");
    manager->closeAudioDevice();

    // A name the state does not hold is nothing to report.
    EXPECT_EQ (AudioOutputPage::missingSavedOutput (*manager, *juce::parseXML ("<DEVICESETUP deviceType=\"Fake\"/>")), "");
}

// The player window: it opens no output before it is on screen, and a saved output that
// is missing is told above the strip, named, whatever this machine's default output is.
TEST (AudioOutputPage, ThePlayerNamesAMissingSavedOutputAboveTheStrip)
{
    ScopedConfigHome home;
    Captions::load();
    AudioOutputState::file().replaceWithText (R"(<DEVICESETUP deviceType="ALSA" audioOutputDeviceName="Quintara Test Card That Is Not Here"/>)");

    auto* window = MainContentComponent::getInstance();
    EXPECT_FALSE (window->hasFinishedStart());
    EXPECT_EQ (window->deviceManager.getCurrentAudioDevice(), nullptr);
    window->finishStart();
    EXPECT_TRUE (window->hasFinishedStart());

    const auto& notice = window->getOutputProblem();
    EXPECT_TRUE (notice.isVisible());
    EXPECT_TRUE (notice.getText().contains ("\"Quintara Test Card That Is Not Here\"")) << notice.getText();
    EXPECT_TRUE (notice.getText().contains ("default output")) << notice.getText();
    const auto kept = AudioOutputState::load();
    ASSERT_NE (kept, nullptr);
    EXPECT_EQ (AudioOutputState::outputDeviceName (*kept), "Quintara Test Card That Is Not Here");
    MainContentComponent::deleteInstance();
}

// In French the selector's rows are named in French while the page is open, and JUCE's
// texts elsewhere are left as they were once it closes.
TEST (AudioOutputPage, TheSelectorSpeaksTheUsersLanguage)
{
    ScopedConfigHome home;
    struct Restore
    {
        int language = currentLanguage();
        ~Restore() { Captions::setCurrentLanguage (language); }
    } restore;

    auto manager = fakeManager();
    ASSERT_EQ (manager->initialise (0, 2, nullptr, true), "");
    const auto labelTexts = [] (juce::Component& root) {
        juce::StringArray texts;
        std::function<void (juce::Component&)> walk = [&] (juce::Component& c) {
            if (auto* label = dynamic_cast<juce::Label*> (&c))
                texts.add (label->getText());
            for (auto* child : c.getChildren())
                walk (*child);
        };
        walk (root);
        return texts;
    };

    for (const auto& [language, rate, output] : { std::tuple { Captions::english, "Sample rate:", "Output:" },
                                                  std::tuple { Captions::french, "Fr\xc3\xa9quence d'\xc3\xa9" "chantillonnage :", "Sortie :" } })
    {
        Captions::setCurrentLanguage (language);
        {
            AudioOutputPage page (*manager);
            const auto texts = labelTexts (page);
            EXPECT_TRUE (texts.contains (juce::String::fromUTF8 (rate))) << texts.joinIntoString (" | ");
            EXPECT_TRUE (texts.contains (output)) << texts.joinIntoString (" | ");
        }
        EXPECT_EQ (TRANS ("Output:"), "Output:");
    }
    manager->closeAudioDevice();
}

// Another output chosen while a piece plays: the device closes and the next one opens at
// its own rate and block size, and the piece goes on from where it was, playing, with its
// mix as the user left it.
TEST (AudioOutputPage, ChangingTheOutputWhilePlayingKeepsThePiecePositionAndMix)
{
    ScopedHome home;
    home.root.getChildFile (".asoundrc").replaceWithText ("pcm.!default { type hw card 99 }\n");
    Captions::load();
    const PieceId id { false, "Test", "Test_Output_Change" };
    const auto audio = LibraryPaths::pieceFolder (id).getChildFile ("Audio Files");
    audio.createDirectory();
    GeneratedPiece::writeWav (audio.getChildFile ("003_flute.wav"), 44100 * 20, GeneratedPiece::constant (0.1f), 2, 16, 44100.0);

    struct Player
    {
        MainContentComponent* window = MainContentComponent::getInstance();
        ~Player() { MainContentComponent::deleteInstance(); }
    } player;
    auto* window = player.window;
    window->deviceManager.addAudioDeviceType (std::make_unique<FakeAudioDeviceType> (juce::StringArray { "Card A", "Card B" }));
    window->finishStart();
    const auto fake = [window] { return dynamic_cast<FakeAudioDeviceType::Device*> (window->deviceManager.getCurrentAudioDevice()); };
    ASSERT_NE (fake(), nullptr);
    ASSERT_EQ (fake()->getName(), "Card A");

    GlobalPieceLoader::getInstance()->openPiece (id);
    ASSERT_TRUE (GlobalPieceLoader::getInstance()->isPieceOpen());
    auto* flute = InstrumentMapper::getInstance()->findInstrument ("003");
    ASSERT_NE (flute, nullptr);
    flute->volume = -6.0;
    window->setPlaying (true);
    auto& engine = InstrumentPlayer::getInstance()->getEngine();
    EXPECT_GT (fake()->render (200), 0.01f);
    const auto before = engine.getPosition();
    ASSERT_GT (before, 44100);

    auto setup = window->deviceManager.getAudioDeviceSetup();
    setup.outputDeviceName = "Card B";
    setup.sampleRate = 48000.0;
    setup.bufferSize = 256;
    ASSERT_EQ (window->deviceManager.setAudioDeviceSetup (setup, true), "");
    ASSERT_EQ (fake()->getName(), "Card B");
    EXPECT_EQ (engine.getPosition(), before);
    EXPECT_TRUE (GlobalPieceLoader::getInstance()->isPieceOpen());

    // 100 blocks of 256 at 48 kHz are this many of the piece's 44.1 kHz frames.
    const float loudest = fake()->render (100);
    EXPECT_GT (loudest, 0.01f);
    EXPECT_LT (loudest, 0.1f) << "the flute is 6 dB down";
    EXPECT_NEAR ((double) (engine.getPosition() - before), 100.0 * 256.0 * 44100.0 / 48000.0, 2048.0);
    EXPECT_EQ ((double) flute->volume.getValue(), -6.0);
    EXPECT_FALSE (window->isPlayButtonShown());
    window->deviceManager.closeAudioDevice();
}

// An output that offers 352.8 and 384 kHz, saved at 384 kHz (the page saves any rate the
// output offers): the player starts at that rate, above the 192 kHz SoundTouch takes, and
// plays a piece, plain and at +20 %.
TEST (AudioOutputPage, APlayerSavedAt384kHzStartsAndPlaysAtEverySpeed)
{
    ScopedHome home;
    ScopedConfigHome config;
    home.root.getChildFile (".asoundrc").replaceWithText ("pcm.!default { type hw card 99 }\n");
    Captions::load();
    const PieceId id { false, "Test", "Test_High_Rate" };
    const auto audio = LibraryPaths::pieceFolder (id).getChildFile ("Audio Files");
    audio.createDirectory();
    GeneratedPiece::writeWav (audio.getChildFile ("003_flute.wav"), 44100 * 20, GeneratedPiece::constant (0.1f), 2, 16, 44100.0);
    AudioOutputState::file().getParentDirectory().createDirectory();
    ASSERT_TRUE (AudioOutputState::file().replaceWithText (
        R"(<DEVICESETUP deviceType="Fake" audioOutputDeviceName="Card A" audioDeviceRate="384000" audioDeviceBufferSize="512"/>)"));

    struct Player
    {
        MainContentComponent* window = MainContentComponent::getInstance();
        ~Player() { MainContentComponent::deleteInstance(); }
    } player;
    auto* window = player.window;
    window->deviceManager.addAudioDeviceType (std::make_unique<FakeAudioDeviceType> (
        juce::StringArray { "Card A" }, juce::Array<double> { 44100.0, 48000.0, 96000.0, 192000.0, 352800.0, 384000.0 }));
    window->finishStart();
    auto* fake = dynamic_cast<FakeAudioDeviceType::Device*> (window->deviceManager.getCurrentAudioDevice());
    ASSERT_NE (fake, nullptr);
    EXPECT_EQ (fake->getCurrentSampleRate(), 384000.0);
    auto& engine = InstrumentPlayer::getInstance()->getEngine();
    EXPECT_EQ (engine.getSampleRate(), 384000.0);

    GlobalPieceLoader::getInstance()->openPiece (id);
    ASSERT_TRUE (GlobalPieceLoader::getInstance()->isPieceOpen());
    window->setPlaying (true);
    EXPECT_GT (fake->render (200), 0.05f);

    engine.setTempoPercent (20);
    engine.requestStretching (20);
    fake->render (100);
    ASSERT_TRUE (engine.getStretcher()->isActive());
    EXPECT_EQ (engine.getStretcher()->getFadeState(), 0);
    EXPECT_GT (fake->render (400), 0.05f);
    window->deviceManager.closeAudioDevice();
}
