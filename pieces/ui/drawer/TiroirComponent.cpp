/*
 * Lays out three columns with a drag strip over their bottom edge, and turns drags into a new
 * height. A drag arrives in changeListenerCallback(), which stores drawerHeight, resizes the
 * drawer and makes the parent lay itself out again.
 */
#include "pieces/ui/drawer/TiroirComponent.h"

TiroirComponent::TiroirComponent()
{
    for (auto* view : { &descriptionView, &documentsView })
    {
        view->setScrollBarsShown (true, false);
        addAndMakeVisible (*view);
    }
    // False leaves ownership here: both columns are members, so the viewports must not delete
    // them.
    descriptionView.setViewedComponent (&description, false);
    documentsView.setViewedComponent (&documents, false);
    resizer.addChangeListener (this);
    addAndMakeVisible (resizer);
}

TiroirComponent::~TiroirComponent()
{
    resizer.removeChangeListener (this);
}

void TiroirComponent::setThirdColumn (std::unique_ptr<juce::Component> column)
{
    thirdColumn = std::move (column);
    if (thirdColumn != nullptr)
        addAndMakeVisible (*thirdColumn);
    // A column added later would otherwise cover the strip and take its drags.
    resizer.toFront (false);
    resized();
}

void TiroirComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (35, 42, 48));
    g.setColour (juce::Colours::black);
    g.drawRect (1, 0, getWidth() - 2, getHeight() - 1, 1);
}

void TiroirComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    const double third = w / 3.0;
    const int a = (int) third;

    descriptionView.setBounds (0, 0, a, h);
    documentsView.setBounds (a, 0, a, h - 1);
    if (thirdColumn != nullptr)
        thirdColumn->setBounds ((int) (2 * third), 0, a, h);
    resizer.setBounds (0, h - 10, w, 10);

    // Comes after the views have their bounds, because the visible sizes are read from them.
    description.setViewportSize (descriptionView.getMaximumVisibleWidth(), descriptionView.getHeight());
    documents.setViewportSize (documentsView.getMaximumVisibleWidth(), documentsView.getHeight());
}

void TiroirComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The pointer's height over the drawer's top, within bounds a screen can show.
    const float wanted = (float) (resizer.getDragScreenY() - getScreenY() + 5);
    // The 5 is half the strip's height, which keeps its middle under the pointer: pointer at 500
    // and top at 200 give 305.
    drawerHeight = juce::jlimit (minimumHeight, maximumHeight, wanted);
    setSize (getWidth(), (int) std::ceil (drawerHeight));
    if (auto* parent = getParentComponent())
        parent->resized();
}

void TiroirComponent::visibilityChanged()
{
    if (! isVisible())
        documents.cancelCopies();
}
