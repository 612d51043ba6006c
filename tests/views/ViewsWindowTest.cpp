#include <gtest/gtest.h>

#include "localisation/Captions.h"
#include "resources/Resources.h"
#include "views/OpenGLAvailability.h"
#include "../support/ScopedViews.h"
#include "../support/MessageLoop.h"

#include <set>

TEST (ViewsWindow, TheContainerHoldsBothViewsAndStartsOnTheStage)
{
    ScopedViews views;
    auto* container = ControllerWindowsContainer::getInstance();
    EXPECT_EQ (container->getBounds(), juce::Rectangle<int> (30, 30, 1034, 822));
    EXPECT_FALSE (container->isVisible());
    EXPECT_EQ (views.stage().getBounds(), juce::Rectangle<int> (1, 1, 1032, 820));
    EXPECT_EQ (views.mixer().getBounds(), juce::Rectangle<int> (1, 1, 1032, 820));
    EXPECT_TRUE (views.stage().isVisible());
    EXPECT_FALSE (views.mixer().isVisible());
    EXPECT_EQ (container->getBackgroundBlend(), 1.0f);
    EXPECT_EQ (views.mixer().getSectionPanels().size(), 10);

    const auto engines = container->getRenderingEngines();
    EXPECT_EQ (engines[engines.size() - 1], "OpenGL Renderer");

    EXPECT_EQ (views.stage().getSwitchButton().getButtonText(), getCaption ("MIXER_VIEW"));
    EXPECT_EQ (views.mixer().getSwitchButton().getButtonText(), getCaption ("STAGE_VIEW"));
    EXPECT_EQ (views.stage().getCloseButton().getBounds(), juce::Rectangle<int> (10, 10, 15, 15));
    EXPECT_EQ (views.stage().getSwitchButton().getBounds(), juce::Rectangle<int> (1032 - 90, 10, 80, 24));
}

TEST (ViewsWindow, TabAndTheSwitchButtonsCrossFade)
{
    ScopedViews views;
    auto* container = ControllerWindowsContainer::getInstance();
    auto& stage = views.stage();
    auto& mixer = views.mixer();

    // The fade's ticks are driven by hand, one 60 ms tick at a time, on the view whose
    // switch started it.
    auto tick = [] (VisualisationWindow& view, int times) {
        view.stopTimer (OrchestraWindow::switchTimerId);
        for (int i = 0; i < times; ++i)
            view.timerCallback (OrchestraWindow::switchTimerId);
    };

    // Tab switches, and is left for the other key listeners.
    EXPECT_FALSE (container->keyPressed (juce::KeyPress (juce::KeyPress::tabKey)));
    EXPECT_FALSE (VisualisationWindow::isStageWanted());
    EXPECT_TRUE (stage.isTimerRunning (OrchestraWindow::switchTimerId));
    EXPECT_TRUE (stage.isVisible());
    EXPECT_TRUE (mixer.isVisible());

    tick (stage, 1);
    EXPECT_NEAR (mixer.getAlpha(), 0.35f, 0.01f);
    EXPECT_NEAR (stage.getAlpha(), 0.65f, 0.01f);
    EXPECT_NEAR (container->getBackgroundBlend(), 0.65f, 0.01f);
    tick (stage, 1);
    EXPECT_NEAR (mixer.getAlpha(), 0.7f, 0.01f);
    EXPECT_TRUE (stage.isVisible());

    tick (stage, 1); // 1.05: the fade ends
    EXPECT_FALSE (stage.isVisible());
    EXPECT_TRUE (mixer.isVisible());
    EXPECT_EQ (mixer.getAlpha(), 1.0f);
    EXPECT_EQ (container->getBackgroundBlend(), 0.0f);

    // The mixer's button switches back; a second press within the fade turns it round
    // and starts it from 0 again.
    mixer.buttonClicked (&mixer.getSwitchButton());
    EXPECT_TRUE (VisualisationWindow::isStageWanted());
    tick (mixer, 1);
    EXPECT_NEAR (stage.getAlpha(), 0.35f, 0.01f);
    stage.buttonClicked (&stage.getSwitchButton());
    EXPECT_FALSE (VisualisationWindow::isStageWanted());
    EXPECT_FALSE (mixer.isTimerRunning (MonitoringWindow::switchTimerId));
    tick (stage, 1);
    EXPECT_NEAR (mixer.getAlpha(), 0.35f, 0.01f);
    tick (stage, 2);
    EXPECT_FALSE (stage.isVisible());
    EXPECT_TRUE (mixer.isVisible());

    // And the real timer ends a fade by itself.
    container->keyPressed (juce::KeyPress (juce::KeyPress::tabKey));
    MessageLoop::runUntil ([&] { return ! mixer.isVisible(); }, 3000);
    EXPECT_TRUE (VisualisationWindow::isStageWanted());
    EXPECT_TRUE (stage.isVisible());
    EXPECT_FALSE (mixer.isVisible());
}

TEST (ViewsWindow, EitherCloseButtonHidesTheWindow)
{
    ScopedViews views;
    auto* container = ControllerWindowsContainer::getInstance();
    for (VisualisationWindow* view : { (VisualisationWindow*) &views.stage(), (VisualisationWindow*) &views.mixer() })
    {
        container->setVisible (true);
        view->getCloseButton().triggerClick();
        MessageLoop::pump (30);
        EXPECT_FALSE (container->isVisible());
    }
}

TEST (ViewsWindow, TheLogoFollowsTheLanguage)
{
    for (auto [language, logo] : { std::pair { 0, "logoOrchestra_png" }, std::pair { 1, "logoOrchestraFr_png" } })
    {
        Captions::setCurrentLanguage (language);
        ScopedViews views;
        for (VisualisationWindow* view : { (VisualisationWindow*) &views.stage(), (VisualisationWindow*) &views.mixer() })
        {
            EXPECT_TRUE (view->getLogo().isValid());
            EXPECT_TRUE (view->getLogo() == getResourceImage (logo)) << logo;
        }
    }
    Captions::setCurrentLanguage (0);
}

TEST (ViewsWindow, TheStageAndTheMixerPaintWithoutOpenGL)
{
    ScopedViews views ({ "003", "077" });
    auto& stage = views.stage();
    auto& mixer = views.mixer();
    ControllerWindowsContainer::getInstance();
    mixer.setVisible (true);

    // Snapshots use the software renderer: what the window shows when no GL is there.
    for (juce::Component* view : { (juce::Component*) &stage, (juce::Component*) &mixer })
    {
        const auto shot = view->createComponentSnapshot (view->getLocalBounds());
        std::set<juce::uint32> colours;
        for (int y = 0; y < shot.getHeight(); y += 7)
            for (int x = 0; x < shot.getWidth(); x += 7)
                colours.insert (shot.getPixelAt (x, y).getARGB());
        EXPECT_GT (colours.size(), 20u) << view->getName();
    }
    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory);
    juce::PNGImageFormat png;
    for (auto [view, name] : { std::pair { (juce::Component*) &stage, "quintara-stage.png" },
                               std::pair { (juce::Component*) &mixer, "quintara-mixer.png" } })
    {
        dir.getChildFile (name).deleteFile();
        juce::FileOutputStream out (dir.getChildFile (name));
        png.writeImageToStream (view->createComponentSnapshot (view->getLocalBounds()), out);
    }
}
