/*
 * Runs the header and the cross-fade that the stage and mixer views share. A new view enters
 * itself in the slot for its role. A switch flips the wanted view, shows the views that exist and
 * starts a timer on the one that was pressed; its ticks advance one shared progress, set both
 * alphas and finally hide the unwanted view. Separately, the logo's lettering is toned by contrast
 * with the backdrop a view supplies, then scaled to its place.
 */
#include "views/VisualisationWindow.h"

#include "localisation/Captions.h"
#include "resources/Resources.h"

#include <cmath>

namespace
{
bool stageWanted = true;
float fadeProgress = 0.0f;
VisualisationWindow* stageView = nullptr;
VisualisationWindow* mixerView = nullptr;

VisualisationWindow*& slotFor (VisualisationWindow::Role role)
{
    return role == VisualisationWindow::Role::stage ? stageView : mixerView;
}

/** Relative luminance of a colour, 0 (black) to 1 (white), as contrast ratios use it. */
double luminance (juce::Colour c)
{
    auto linear = [] (juce::uint8 channel) {
        const double v = channel / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
}

double contrastRatio (juce::Colour a, juce::Colour b)
{
    // The 0.05 keeps the divisor above zero; black against white gives 1.05 / 0.05 = 21.
    const auto la = luminance (a), lb = luminance (b);
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}

/** The logo picture with its lettering in tone: everything but the orange emblem, each
    pixel keeping its coverage. */
juce::Image withLettering (const juce::Image& picture, juce::Colour tone)
{
    auto image = picture.convertedToFormat (juce::Image::ARGB);
    // The conversion can hand back the same shared pixels when the picture is already ARGB;
    // without a copy, the recolouring would reach the caller's picture.
    image.duplicateIfShared();
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            // Orange has far more red than blue: (240, 120, 20) differs by 220 and stays, while a
            // grey differs by 0 and is recoloured.
            if (pixel.getAlpha() != 0 && (int) pixel.getRed() - (int) pixel.getBlue() < 100)
                image.setPixelAt (x, y, tone.withAlpha (pixel.getAlpha()));
        }
    return image;
}
} // namespace

VisualisationWindow::VisualisationWindow (Role r, const juce::String& switchCaptionKey, int timerId)
    : role (r),
      switchTimerId (timerId),
      logoPicture (getResourceImage (currentLanguage() != 0 ? "logoOrchestraFr_png" : "logoOrchestra_png")),
      tonedLogo (logoPicture)
{
    slotFor (role) = this;

    logo.setImage (tonedLogo, juce::RectanglePlacement::centred);
    logo.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (logo);

    switchButton.setButtonText (getCaption (switchCaptionKey));
    switchButton.setLookAndFeel (&switchLook);
    switchButton.addListener (this);
    addAndMakeVisible (switchButton);

    const auto closeOff = getResourceImage ("xcloseQuinWindowOff_png");
    const auto closeOver = getResourceImage ("xcloseQuinWindowOver_png");
    closeButton.setImages (false, true, true, closeOff, 1.0f, {}, closeOver, 1.0f, {}, closeOver, 1.0f, {});
    closeButton.addListener (this);
    addAndMakeVisible (closeButton);
}

VisualisationWindow::~VisualisationWindow()
{
    stopTimer (switchTimerId);
    switchButton.setLookAndFeel (nullptr);
    // A later view of the same role may have taken the slot, and its entry must survive.
    if (slotFor (role) == this)
        slotFor (role) = nullptr;
}

bool VisualisationWindow::isStageWanted() noexcept
{
    return stageWanted;
}

VisualisationWindow* VisualisationWindow::getView (Role r) noexcept
{
    return slotFor (r);
}

void VisualisationWindow::resized()
{
    const int w = getWidth();
    // Large enough for the subtitle under the name to be read, within the header.
    logo.setBounds ((w - logoWidth) / 2, 8, logoWidth, logoHeight);
    // Needs the bounds set just above, since it scales the picture to them.
    showLogo();
    // As wide as its caption needs in the language, beside its picture; its right edge stays.
    switchButton.changeWidthToFitText (24);
    // Placed after the width is fitted, because the left edge follows from it.
    switchButton.setTopRightPosition (w - 10, 10);
    closeButton.setBounds (10, 10, 15, 15);
}

void VisualisationWindow::setLogoBackdrop (const juce::Image& backdrop)
{
    if (! backdrop.isValid() || ! logoPicture.isValid())
        return;

    // Seeded with the opposite extremes, so that backdrop pixels replace them; an all-white
    // backdrop leaves darkest rightly white.
    auto darkest = juce::Colours::white, lightest = juce::Colours::black;
    for (int y = 0; y < backdrop.getHeight(); ++y)
        for (int x = 0; x < backdrop.getWidth(); ++x)
        {
            const auto pixel = backdrop.getPixelAt (x, y);
            if (luminance (pixel) < luminance (darkest))
                darkest = pixel;
            if (luminance (pixel) > luminance (lightest))
                lightest = pixel;
        }

    // A tone is judged by its weaker contrast against the two extremes; a tie keeps the dark
    // lettering.
    auto worst = [&] (juce::Colour tone) { return juce::jmin (contrastRatio (tone, darkest), contrastRatio (tone, lightest)); };
    const bool light = worst (juce::Colour (lightLettering)) > worst (juce::Colour (darkLettering));
    if (light == lightLogo)
        return;
    lightLogo = light;
    // Toned from the untouched picture each time, so going back to dark loses nothing.
    tonedLogo = light ? withLettering (logoPicture, juce::Colour (lightLettering)) : logoPicture;
    showLogo();
}

void VisualisationWindow::showLogo()
{
    // Without bounds there is no size to scale to; resized() calls again once they are set.
    if (! tonedLogo.isValid() || logo.getBounds().isEmpty())
        return;
    // Drawn straight from the large picture, the thin strokes of the subtitle break up.
    const auto placed = juce::RectanglePlacement (juce::RectanglePlacement::centred)
                            .appliedTo (tonedLogo.getBounds(), logo.getLocalBounds());
    logo.setImage (tonedLogo.rescaled (placed.getWidth(), placed.getHeight(), juce::Graphics::highResamplingQuality),
                   juce::RectanglePlacement::centred);
}

void VisualisationWindow::buttonClicked (juce::Button* button)
{
    if (button == &switchButton)
        switchView();
    else if (button == &closeButton)
        getTopLevelComponent()->setVisible (false);
}

void VisualisationWindow::switchView()
{
    stageWanted = ! stageWanted;
    for (auto* view : { stageView, mixerView })
        if (view != nullptr)
            view->setVisible (true);

    fadeProgress = 0.0f;
    // A switch pressed on the other view while this one fades takes the fade over.
    for (auto* view : { stageView, mixerView })
        if (view != nullptr && view != this)
            view->stopTimer (view->switchTimerId);
    startTimer (switchTimerId, switchTickMs);
}

void VisualisationWindow::timerCallback (int timerId)
{
    // A subclass timer must use another id, or its ticks would end up here.
    if (timerId == switchTimerId)
        fadeTick();
    else
        viewTimerCallback (timerId);
}

void VisualisationWindow::fadeTick()
{
    // Progress runs 0.35, 0.70, 1.05, so the third tick ends the fade; toByte clamps the
    // overshoot.
    fadeProgress += fadeStepPerTick;
    // Rounds alpha to a 255th: 0.35 becomes 89 / 255, about 0.349.
    const auto toByte = [] (float alpha) { return (float) (juce::uint8) juce::roundToInt (juce::jlimit (0.0f, 1.0f, alpha) * 255.0f) / 255.0f; };
    const float stageAlpha = toByte (stageWanted ? fadeProgress : 1.0f - fadeProgress);

    if (stageView != nullptr)
        stageView->setAlpha (stageAlpha);
    if (mixerView != nullptr)
        mixerView->setAlpha (toByte (stageWanted ? 1.0f - fadeProgress : fadeProgress));

    if (fadeProgress >= 1.0f)
    {
        // Stopped first, so that no further tick moves the finished fade.
        stopTimer (switchTimerId);
        if (stageView != nullptr)
            stageView->setVisible (stageWanted);
        if (mixerView != nullptr)
            mixerView->setVisible (! stageWanted);
    }

    if (auto* container = getParentComponent())
        container->repaint();
}
