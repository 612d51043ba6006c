#include <gtest/gtest.h>

#include "app/MainContentComponent.h"
#include "views/ControllerWindowsContainer.h"
#include "views/MonitoringWindow.h"
#include "views/OpenGLAvailability.h"
#include "views/OrchestraWindow.h"
#include "../support/ScopedHome.h"
#include "../support/MessageLoop.h"

#include <set>

namespace
{
juce::String windowId (juce::Component& c)
{
    return juce::String ((juce::int64) (juce::pointer_sized_int) c.getPeer()->getNativeHandle());
}

/** Runs the message loop until done() or three seconds have passed (an OpenGL context
    painting in software holds the message thread up now and then). */
template <typename Done>
bool waitFor (Done done)
{
    return MessageLoop::runUntil (done, 3000);
}

void run (const juce::String& command)
{
    ASSERT_EQ (std::system (command.toRawUTF8()), 0) << command;
    MessageLoop::pump (400);
}

/** How many colours a screen capture of the window has (a blank window has one). */
size_t coloursOnScreen (juce::Component& c, const juce::File& png)
{
    const auto command = "import -window " + windowId (c) + " " + png.getFullPathName().quoted();
    if (std::system (command.toRawUTF8()) != 0)
        return 0;
    const auto image = juce::ImageFileFormat::loadFrom (png);
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); y += 5)
        for (int x = 0; x < image.getWidth(); x += 5)
            colours.insert (image.getPixelAt (x, y).getARGB());
    return colours.size();
}
} // namespace

// On Xvfb (tests/e2e/on-screen.sh, whose display has no GLX): the O key of the player
// opens the views window, which paints with the normal renderer where there is no OpenGL
// (and through OpenGL where there is); Tab switches to the mixer; the close button and
// the O key hide it again.
TEST (ViewsWindowOnScreen, TheOKeyOpensTheViewsAndTabSwitchesThem)
{
    if (std::getenv ("QUINTARA_ON_SCREEN") == nullptr)
        GTEST_SKIP() << "needs an X display";

    ScopedHome home;
    home.root.getChildFile (".asoundrc").replaceWithText ("pcm.!default { type null }\n");
    auto* player = MainContentComponent::getInstance();
    player->addToDesktop (0);
    player->setVisible (true);
    MessageLoop::pump (400);

    run ("xdotool windowfocus --sync " + windowId (*player) + " key --clearmodifiers o");
    auto* views = ControllerWindowsContainer::getInstance();
    ASSERT_TRUE (waitFor ([&] { return views->isShowing(); }));
    EXPECT_TRUE (player->orchestraButton.getToggleState());
    EXPECT_EQ (views->getPeer()->getBounds().getWidth(), 1034);
    EXPECT_EQ (views->getPeer()->getBounds().getHeight(), 822);
    // OpenGL when the display offers it, the normal renderer otherwise; the script says
    // which one its display should give.
    EXPECT_EQ (views->isUsingOpenGL(), OpenGLAvailability::isAvailable());
    if (const char* expected = std::getenv ("QUINTARA_EXPECT_RENDERER"))
    {
        EXPECT_EQ (views->isUsingOpenGL(), juce::String (expected) == "opengl") << expected;
    }
    EXPECT_TRUE (OrchestraWindow::getInstance()->isVisible());

    const auto shots = home.root.getChildFile ("shots");
    shots.createDirectory();
    MessageLoop::pump (1500); // the reveal
    EXPECT_GT (coloursOnScreen (*views, shots.getChildFile ("stage.png")), 20u);

    run ("xdotool windowfocus --sync " + windowId (*views) + " key --clearmodifiers Tab");
    waitFor ([] { return ! OrchestraWindow::getInstance()->isVisible(); });
    EXPECT_TRUE (MonitoringWindow::getInstance()->isVisible());
    EXPECT_FALSE (OrchestraWindow::getInstance()->isVisible());
    EXPECT_GT (coloursOnScreen (*views, shots.getChildFile ("mixer.png")), 20u);

    // The close cross at 10, 10 inside the view, which sits 1 px inside the window.
    const auto cross = views->getScreenPosition() + juce::Point<int> (1 + 17, 1 + 17);
    run ("xdotool mousemove --sync " + juce::String (cross.x) + " " + juce::String (cross.y) + " click 1");
    EXPECT_TRUE (waitFor ([&] { return ! views->isVisible(); }));
    EXPECT_TRUE (waitFor ([&] { return ! player->orchestraButton.getToggleState(); }));

    // O shows it again, and O pressed in the views window (the player listens to its
    // keys) hides it.
    run ("xdotool windowfocus --sync " + windowId (*player) + " key --clearmodifiers o");
    ASSERT_TRUE (waitFor ([&] { return views->isShowing(); }));
    run ("xdotool windowfocus --sync " + windowId (*views) + " key --clearmodifiers o");
    EXPECT_TRUE (waitFor ([&] { return ! views->isVisible(); }));

    MainContentComponent::deleteInstance();
}
