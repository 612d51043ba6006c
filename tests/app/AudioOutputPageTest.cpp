#include <gtest/gtest.h>

#include "app/AudioOutputPage.h"
#include "app/MainContentComponent.h"
#include "localisation/AudioOutputState.h"
#include "localisation/Captions.h"
#include "../support/FakeAudioDevices.h"
#include "../support/ScopedConfigHome.h"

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
