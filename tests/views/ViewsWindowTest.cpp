#include <gtest/gtest.h>

#include "localisation/Captions.h"
#include "resources/Resources.h"
#include "views/OpenGLAvailability.h"
#include "../support/ScopedViews.h"

#include <set>

namespace
{
void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}
} // namespace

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

    // Tab switches, and is left for the other key listeners.
    EXPECT_FALSE (container->keyPressed (juce::KeyPress (juce::KeyPress::tabKey)));
    EXPECT_FALSE (VisualisationWindow::isStageWanted());
    EXPECT_TRUE (stage.isVisible());
    EXPECT_TRUE (mixer.isVisible());

    pump (VisualisationWindow::switchTickMs + 20); // one tick: 0.35
    EXPECT_NEAR (mixer.getAlpha(), 0.35f, 0.01f);
    EXPECT_NEAR (stage.getAlpha(), 0.65f, 0.01f);
    EXPECT_NEAR (container->getBackgroundBlend(), 0.65f, 0.01f);

    pump (4 * VisualisationWindow::switchTickMs);
    EXPECT_FALSE (stage.isVisible());
    EXPECT_TRUE (mixer.isVisible());
    EXPECT_EQ (mixer.getAlpha(), 1.0f);
    EXPECT_EQ (container->getBackgroundBlend(), 0.0f);

    // The mixer's button switches back; pressed twice in a row it turns round.
    mixer.getSwitchButton().triggerClick();
    pump (VisualisationWindow::switchTickMs + 20);
    stage.getSwitchButton().triggerClick();
    pump (6 * VisualisationWindow::switchTickMs);
    EXPECT_FALSE (VisualisationWindow::isStageWanted());
    EXPECT_FALSE (stage.isVisible());
    EXPECT_TRUE (mixer.isVisible());

    container->keyPressed (juce::KeyPress (juce::KeyPress::tabKey));
    pump (6 * VisualisationWindow::switchTickMs);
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
        pump (30);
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
