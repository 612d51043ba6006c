/*
 * Stacks two singleton views in one desktop window and picks how that window is painted.
 * getInstance creates the object and then runs setUp, which adds the views, sizes them and binds
 * the switch command. The first setShown puts the window on the desktop and chooses the renderer
 * after that, because the platform's engines can be listed only once there is a peer. The views
 * are not owned here: the destructor just takes them out, and deleteInstance deletes them
 * afterwards.
 */
#include "views/ControllerWindowsContainer.h"

#include "localisation/CommandTable.h"

#include "views/MonitoringWindow.h"
#include "views/OpenGLAvailability.h"
#include "views/OrchestraWindow.h"

namespace
{
constexpr juce::uint32 baseColour = 0xFFE4E7EA;
constexpr juce::uint32 outlineColour = 0xFF5A5A5A;
const juce::Colour stageTone (199, 203, 206);
} // namespace

ControllerWindowsContainer* ControllerWindowsContainer::instance = nullptr;

ControllerWindowsContainer* ControllerWindowsContainer::getInstance()
{
    if (instance == nullptr)
    {
        // The pointer is set before setUp runs, so a getInstance call made during setUp finds this
        // object instead of creating a second one.
        instance = new ControllerWindowsContainer();
        instance->setUp();
    }
    return instance;
}

void ControllerWindowsContainer::deleteInstance()
{
    // The window goes first, since its destructor still looks up both views to remove them as
    // children.
    delete instance;
    MonitoringWindow::deleteInstance();
    OrchestraWindow::deleteInstance();
}

ControllerWindowsContainer::ControllerWindowsContainer()
{
    setName ("Constroller Windows Container");
}

ControllerWindowsContainer::~ControllerWindowsContainer()
{
    // Detached before anything else, so that the OpenGL thread has stopped painting this component
    // when its children are removed.
    openGLContext.detach();
    if (auto* commands = CommandTable::getInstanceWithoutCreating())
    {
        // The bound functions capture this window, so they must not outlive it.
        commands->unbind (this);
        removeKeyListener (commands);
    }
    if (auto* stage = OrchestraWindow::getInstanceWithoutCreating())
        removeChildComponent (stage);
    if (auto* mixer = MonitoringWindow::getInstanceWithoutCreating())
        removeChildComponent (mixer);
    if (instance == this)
        instance = nullptr;
}

void ControllerWindowsContainer::setUp()
{
    auto* stage = OrchestraWindow::getInstance();
    auto* mixer = MonitoringWindow::getInstance();
    addAndMakeVisible (stage);
    addAndMakeVisible (mixer);
    stage->setVisible (VisualisationWindow::isStageWanted());
    mixer->setVisible (! VisualisationWindow::isStageWanted());

    // This calls resized, which reaches the views because they already exist and are children. The
    // mixer is therefore 1032 × 820 when layoutPanels reads its height.
    setBounds (30, 30, windowWidth, windowHeight);
    mixer->layoutPanels();
    setVisible (false);
    setOpaque (true);
    setWantsKeyboardFocus (true);

    // The player's keys work here; Tab switches the views, here only.
    auto* commands = CommandTable::getInstance();
    addKeyListener (commands);
    commands->bind (
        CommandTable::switchStageView, this,
        [] {
            if (auto* view = OrchestraWindow::getInstanceWithoutCreating())
                view->switchView();
        },
        [this, commands] {
            auto* origin = commands->getCurrentOrigin();
            // True only for an origin that is this window or lies inside it; no origin at all
            // counts as elsewhere.
            return origin != nullptr && (origin == this || isParentOf (origin));
        });
}

void ControllerWindowsContainer::setShown (bool shouldShow)
{
    // Hiding leaves the window on the desktop, so later shows skip this block and keep the engine
    // chosen before.
    if (shouldShow && ! isOnDesktop())
    {
        // Above the player while shown. Set before the window has a peer: changing it
        // later makes a new peer, under an attached OpenGL context's own window.
        setAlwaysOnTop (true);
        addToDesktop (juce::ComponentPeer::windowHasDropShadow);
        setRenderingEngine (getRenderingEngines().indexOf (openGLEngineName));
    }

    setVisible (shouldShow);
    if (shouldShow)
    {
        toFront (true);
        grabKeyboardFocus();
    }
}

juce::StringArray ControllerWindowsContainer::getRenderingEngines() const
{
    juce::StringArray engines;
    // Without a peer the list holds just the OpenGL entry, at index 0; with one, that entry
    // follows the platform's engines.
    if (auto* peer = getPeer())
        engines = peer->getAvailableRenderingEngines();
    engines.add (openGLEngineName);
    return engines;
}

void ControllerWindowsContainer::setRenderingEngine (int index)
{
    const auto engines = getRenderingEngines();
    // An index out of range yields an empty string here, which does not match, so the call ends
    // with OpenGL detached and the peer's engine unchanged.
    if (engines[index] == openGLEngineName && OpenGLAvailability::isAvailable())
    {
        if (! usingOpenGL)
            openGLContext.attachTo (*this);
        usingOpenGL = true;
        return;
    }

    if (usingOpenGL)
        openGLContext.detach();
    usingOpenGL = false;

    // Without OpenGL (no GLX on the display) the platform's own renderer paints.
    const bool platformEngine = index >= 0 && index < engines.size() - 1;
    if (auto* peer = getPeer(); peer != nullptr && platformEngine)
        peer->setCurrentRenderingEngine (index);
}

float ControllerWindowsContainer::getBackgroundBlend() const
{
    auto* stage = OrchestraWindow::getInstanceWithoutCreating();
    auto* mixer = MonitoringWindow::getInstanceWithoutCreating();
    if (stage == nullptr || ! stage->isVisible())
        return 0.0f;
    if (mixer == nullptr || ! mixer->isVisible())
        return 1.0f;
    // Both views are visible at once, so the tone follows the stage's fade: an alpha of 0.25 puts
    // the background a quarter of the way from the base colour to the stage tone.
    return stage->getAlpha();
}

void ControllerWindowsContainer::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    g.setColour (juce::Colour (baseColour).interpolatedWith (stageTone, getBackgroundBlend()));
    g.fillRoundedRectangle (area, 1.0f);
    g.setColour (juce::Colour (outlineColour));
    g.drawRoundedRectangle (area.reduced (0.5f), 1.0f, 1.0f);
}

void ControllerWindowsContainer::resized()
{
    // The casts give the list a single element type, which the loop needs. Either view may still
    // be null, and the 1 px margin keeps the outline drawn by paint uncovered.
    for (juce::Component* view : { (juce::Component*) OrchestraWindow::getInstanceWithoutCreating(),
                                   (juce::Component*) MonitoringWindow::getInstanceWithoutCreating() })
        if (view != nullptr)
            view->setBounds (1, 1, getWidth() - 2, getHeight() - 2);
}

void ControllerWindowsContainer::mouseDown (const juce::MouseEvent& e)
{
    dragger.startDraggingComponent (this, e);
}

void ControllerWindowsContainer::userTriedToCloseWindow()
{
    setVisible (false);
}

void ControllerWindowsContainer::mouseDrag (const juce::MouseEvent& e)
{
    dragger.dragComponent (this, e, nullptr);
}

void ControllerWindowsContainer::visibilityChanged()
{
    // JUCE calls this for hiding as well as showing, so the animation is started on both.
    if (auto* stage = OrchestraWindow::getInstanceWithoutCreating())
        stage->startRevealAnimation();
}
