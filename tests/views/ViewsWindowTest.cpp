#include <gtest/gtest.h>

#include "localisation/CommandTable.h"

#include "localisation/Captions.h"
#include "resources/Resources.h"
#include "views/OpenGLAvailability.h"
#include "../support/ScopedViews.h"
#include "../support/MessageLoop.h"

#include <cmath>
#include <set>

namespace
{
/** The contrast ratio of two colours, 1 (the same luminance) to 21 (black on white). */
double contrast (juce::Colour a, juce::Colour b)
{
    auto luminance = [] (juce::Colour c) {
        auto linear = [] (juce::uint8 v) {
            const double x = v / 255.0;
            return x <= 0.04045 ? x / 12.92 : std::pow ((x + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
    };
    const auto la = luminance (a), lb = luminance (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

juce::ImageComponent* logoOf (juce::Component& view)
{
    for (auto* child : view.getChildren())
        if (auto* logo = dynamic_cast<juce::ImageComponent*> (child))
            return logo;
    return nullptr;
}

/** Both views with the names the failures give them. */
std::vector<std::pair<VisualisationWindow*, juce::String>> bothViews (ScopedViews& views)
{
    return { { &views.stage(), "stage" }, { &views.mixer(), "mixer" } };
}

/** The smallest rectangle holding every pixel for which wanted (x, y) holds. */
template <typename Wanted>
juce::Rectangle<int> boxOf (int width, int height, Wanted wanted)
{
    juce::Rectangle<int> box;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (wanted (x, y))
                box = box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : box.getUnion ({ x, y, 1, 1 });
    return box;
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
    EXPECT_EQ (views.stage().getSwitchButton().getBounds().getTopRight(), juce::Point<int> (1032 - 10, 10));
    EXPECT_EQ (views.stage().getSwitchButton().getHeight(), 24);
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

    // Tab, handed to the command table from this window, switches.
    EXPECT_TRUE (CommandTable::getInstance()->keyPressed (juce::KeyPress (juce::KeyPress::tabKey), container));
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
    CommandTable::getInstance()->keyStateChanged (false, container); // the first Tab was let go
    EXPECT_TRUE (CommandTable::getInstance()->keyPressed (juce::KeyPress (juce::KeyPress::tabKey), &stage));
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
        // The language's picture, whatever the tone of its lettering: the same coverage.
        const auto picture = getResourceImage (logo);
        for (auto [view, name] : bothViews (views))
        {
            const auto shown = view->getLogo();
            ASSERT_TRUE (shown.isValid());
            ASSERT_EQ (shown.getBounds(), picture.getBounds()) << logo;
            int differing = 0;
            for (int y = 0; y < picture.getHeight(); ++y)
                for (int x = 0; x < picture.getWidth(); ++x)
                    differing += shown.getPixelAt (x, y).getAlpha() != picture.getPixelAt (x, y).getAlpha() ? 1 : 0;
            EXPECT_EQ (differing, 0) << logo << " on the " << name;
        }
    }
    Captions::setCurrentLanguage (0);
}

// The switch button shows its picture beside its caption, never under it, and the caption
// whole on one line on the button's own plate, in both languages and on both views (the
// stage's header is a dark red curtain, the mixer's a light panel). Measured on what the
// button draws: the caption's pixels are what the caption adds to the button; the
// picture's are the dark strokes of the button drawn without a caption.
TEST (ViewsWindow, TheSwitchButtonsPictureSitsBesideItsCaption)
{
    Captions::load();
    for (const int language : { 0, 1 })
    {
        Captions::setCurrentLanguage (language);
        ScopedViews views;
        for (auto [view, name] : bothViews (views))
        {
            auto& button = view->getSwitchButton();
            const auto caption = button.getButtonText();
            const auto where = "\"" + caption + "\" on the " + name;
            ASSERT_NE (caption, name == "stage" ? "MIXER_VIEW" : "STAGE_VIEW") << "the captions are not loaded";
            ASSERT_NE (logoOf (*view), nullptr);
            EXPECT_TRUE (view->getLocalBounds().contains (button.getBounds())) << where;
            EXPECT_FALSE (button.getBounds().intersects (logoOf (*view)->getBounds())) << where;

            const auto withCaption = button.createComponentSnapshot (button.getLocalBounds());
            button.setButtonText ({});
            const auto bare = button.createComponentSnapshot (button.getLocalBounds());
            button.setButtonText (caption);
            const int w = bare.getWidth(), h = bare.getHeight();

            auto captionPixel = [&] (int x, int y) {
                const auto a = withCaption.getPixelAt (x, y), b = bare.getPixelAt (x, y);
                return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                           + std::abs (a.getBlue() - b.getBlue()) + std::abs (a.getAlpha() - b.getAlpha())
                       > 60;
            };
            auto pictureStroke = [&] (int x, int y) {
                const auto p = bare.getPixelAt (x, y);
                return p.getAlpha() > 200 && p.getPerceivedBrightness() < 0.45f;
            };
            const auto text = boxOf (w, h, captionPixel);
            const auto picture = boxOf (w, h, pictureStroke);
            ASSERT_FALSE (text.isEmpty()) << where;
            ASSERT_FALSE (picture.isEmpty()) << where;
            EXPECT_FALSE (text.intersects (picture)) << where << ": caption " << text.toString() << ", picture " << picture.toString();

            // Whole: as wide as the caption in the button's font, on one line, inside the button.
            const auto font = button.getLookAndFeel().getTextButtonFont (button, h);
            EXPECT_GE ((float) text.getWidth(), font.getStringWidthFloat (caption) * 0.9f) << where;
            EXPECT_LE ((float) text.getHeight(), font.getHeight() + 1.0f) << where;
            EXPECT_TRUE (button.getLocalBounds().reduced (1).contains (text)) << where << ": caption " << text.toString();

            // On the button's own plate, and readable there: the caption's strongest pixels
            // against what lies under them.
            double strongest = 0.0;
            int offThePlate = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (captionPixel (x, y))
                    {
                        offThePlate += bare.getPixelAt (x, y).getAlpha() < 255 ? 1 : 0;
                        strongest = std::max (strongest, contrast (withCaption.getPixelAt (x, y), bare.getPixelAt (x, y)));
                    }
            EXPECT_EQ (offThePlate, 0) << where;
            EXPECT_GE (strongest, 4.5) << where;
        }
    }
    Captions::setCurrentLanguage (0);
}

// The logo's subtitle ("Orchestra", "Orchestre") reads on each view's header: its
// lettering contrasts (4.5:1 at least) with the darkest and the lightest of what the view
// paints under the logo, and it is not shrunk past reading. The subtitle is the picture's
// lower lines, right of the emblem.
TEST (ViewsWindow, TheLogosSubtitleContrastsWithTheHeader)
{
    for (const int language : { 0, 1 })
    {
        Captions::setCurrentLanguage (language);
        ScopedViews views;
        ControllerWindowsContainer::getInstance();
        for (auto [view, name] : bothViews (views))
        {
            ASSERT_NE (logoOf (*view), nullptr);
            auto& logo = *logoOf (*view);
            logo.setVisible (false);
            const auto header = view->createComponentSnapshot (logo.getBounds());
            logo.setVisible (true);
            auto darkest = juce::Colours::white, lightest = juce::Colours::black;
            for (int y = 0; y < header.getHeight(); ++y)
                for (int x = 0; x < header.getWidth(); ++x)
                {
                    const auto p = header.getPixelAt (x, y);
                    darkest = contrast (p, juce::Colours::black) < contrast (darkest, juce::Colours::black) ? p : darkest;
                    lightest = contrast (p, juce::Colours::black) > contrast (lightest, juce::Colours::black) ? p : lightest;
                }

            // The subtitle's own colour: its most opaque pixel.
            const auto picture = view->getLogo();
            const juce::Rectangle<int> band (picture.getWidth() / 4, picture.getHeight() * 6 / 10, picture.getWidth() * 3 / 4,
                                             picture.getHeight() * 4 / 10);
            juce::Colour subtitle (0u);
            for (int y = band.getY(); y < band.getBottom(); ++y)
                for (int x = band.getX(); x < band.getRight(); ++x)
                    if (picture.getPixelAt (x, y).getAlpha() > subtitle.getAlpha())
                        subtitle = picture.getPixelAt (x, y);
            ASSERT_GT (subtitle.getAlpha(), 200) << "no subtitle found";

            // And tall enough on screen to be read: its capitals at least 6 pixels high.
            const auto ink = boxOf (band.getWidth(), band.getHeight(), [&] (int x, int y) {
                return picture.getPixelAt (band.getX() + x, band.getY() + y).getAlpha() > 128;
            });
            const auto shown = juce::RectanglePlacement (juce::RectanglePlacement::centred)
                                   .appliedTo (picture.getBounds().toFloat(), logo.getBounds().toFloat());
            EXPECT_GE (ink.getHeight() * shown.getHeight() / (float) picture.getHeight(), 6.0f) << name;

            const auto where = "language " + juce::String (language) + " on the " + name + ": subtitle "
                             + subtitle.toDisplayString (false) + ", header " + darkest.toDisplayString (false) + " to "
                             + lightest.toDisplayString (false);
            EXPECT_GE (contrast (subtitle, darkest), 4.5) << where;
            EXPECT_GE (contrast (subtitle, lightest), 4.5) << where;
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
