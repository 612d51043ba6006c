/*
 * Frames the store content in a desktop window that is hidden and shown again rather than
 * destroyed, so the content keeps its state in between. The toggle, the content's onClose and the
 * window system's close request all end in setVisible. Keys go on to the command table, and mouse
 * events move the window through the dragger.
 */
#include "store/DownloadWindow.h"

#include "localisation/Captions.h"
#include "localisation/CommandTable.h"
#include "resources/Resources.h"

DownloadWindow::DownloadWindow (PieceDownloader::Installer installer)
    : juce::ResizableWindow ("Download Window", juce::Colour (LookAndFeelDownload::background), false)
{
    setLookAndFeel (&lookAndFeel);
    content = new DownloadWindowContent (std::move (installer));
    content->onClose = [this] { setVisible (false); };
    // The window owns the content from here on; the raw pointer only gives access to it.
    setContentOwned (content, true);
    setResizable (true, false);
    setResizeLimits (705, 400, 3000, 3000);
    setBounds (30, 30, DownloadWindowContent::initialWidth, DownloadWindowContent::initialHeight);
    setWantsKeyboardFocus (true);
}

DownloadWindow::~DownloadWindow()
{
    // Deletes the content while lookAndFeel, which it inherits from this window, still exists; the
    // window then drops its own pointer before that member is destroyed.
    clearContentComponent();
    setLookAndFeel (nullptr);
}

int DownloadWindow::getDesktopWindowStyleFlags() const
{
    return juce::ResizableWindow::getDesktopWindowStyleFlags() & ~juce::ComponentPeer::windowHasTitleBar;
}

void DownloadWindow::toggle()
{
    if (isVisible())
    {
        setVisible (false);
        return;
    }
    // The base constructor was told not to add the window to the desktop, so the first showing
    // does it.
    if (! isOnDesktop())
        addToDesktop (getDesktopWindowStyleFlags());
    setVisible (true);
    toFront (true);
}

void DownloadWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (LookAndFeelDownload::background));
    g.setColour (juce::Colour (LookAndFeelDownload::band));
    g.fillRect (0, 0, getWidth(), bandHeight);

    const auto logo = getResourceImage (currentLanguage() != 0 ? "DLQNMLLogoFR_png" : "DLQNMLLogoEN_png");
    if (logo.isValid() && logo.getHeight() > 0)
    {
        const int height = 18;
        // Keeps the logo's proportions: a 200 x 40 image is drawn 90 x 18.
        const int width = juce::roundToInt ((float) logo.getWidth() * (float) height / (float) logo.getHeight());
        g.drawImage (logo, (getWidth() - width) / 2, 18, width, height, 0, 0, logo.getWidth(), logo.getHeight());
    }
}

void DownloadWindow::mouseDown (const juce::MouseEvent& e)
{
    juce::ResizableWindow::mouseDown (e);
    dragger.startDraggingComponent (this, e);
}

void DownloadWindow::mouseDrag (const juce::MouseEvent& e)
{
    juce::ResizableWindow::mouseDrag (e);
    dragger.dragComponent (this, e, nullptr);
}

void DownloadWindow::userTriedToCloseWindow()
{
    setVisible (false);
}

bool DownloadWindow::keyPressed (const juce::KeyPress& key)
{
    auto* commands = CommandTable::getInstanceWithoutCreating();
    // Without a command table the key counts as unused.
    return commands != nullptr && commands->keyPressed (key, this, CommandTable::answersInStoreWindows);
}

bool DownloadWindow::keyStateChanged (bool isKeyDown)
{
    auto* commands = CommandTable::getInstanceWithoutCreating();
    return commands != nullptr && commands->keyStateChanged (isKeyDown, this);
}
