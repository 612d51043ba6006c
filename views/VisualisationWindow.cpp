#include "views/VisualisationWindow.h"

#include "localisation/Captions.h"
#include "resources/Resources.h"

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
} // namespace

VisualisationWindow::VisualisationWindow (Role r, const juce::String& switchCaptionKey, int timerId)
    : role (r), switchTimerId (timerId)
{
    slotFor (role) = this;

    logo.setImage (getResourceImage (currentLanguage() != 0 ? "logoOrchestraFr_png" : "logoOrchestra_png"),
                   juce::RectanglePlacement::centred);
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
    logo.setBounds ((w - 90) / 2, 10, 90, 30);
    switchButton.setBounds (w - 90, 10, 80, 24);
    closeButton.setBounds (10, 10, 15, 15);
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
    if (timerId == switchTimerId)
        fadeTick();
    else
        viewTimerCallback (timerId);
}

void VisualisationWindow::fadeTick()
{
    fadeProgress += fadeStepPerTick;
    const auto toByte = [] (float alpha) { return (float) (juce::uint8) juce::roundToInt (juce::jlimit (0.0f, 1.0f, alpha) * 255.0f) / 255.0f; };
    const float stageAlpha = toByte (stageWanted ? fadeProgress : 1.0f - fadeProgress);

    if (stageView != nullptr)
        stageView->setAlpha (stageAlpha);
    if (mixerView != nullptr)
        mixerView->setAlpha (toByte (stageWanted ? 1.0f - fadeProgress : fadeProgress));

    if (fadeProgress >= 1.0f)
    {
        stopTimer (switchTimerId);
        if (stageView != nullptr)
            stageView->setVisible (stageWanted);
        if (mixerView != nullptr)
            mixerView->setVisible (! stageWanted);
    }

    if (auto* container = getParentComponent())
        container->repaint();
}
