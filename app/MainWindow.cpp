#include "app/MainWindow.h"

#include "localisation/CommandTable.h"
#include "app/LaunchRequests.h"
#include "app/MainContentComponent.h"
#include "bookmarks/SessionMemory.h"
#include "localisation/AboutWindow.h"
#include "localisation/Captions.h"

MainWindow::MainWindow (const juce::String&)
{
    loadCaptions();
    // JUCE's timers count from the first turn of the message loop: what start-up still has
    // to do before the window is done in that wait, not ahead of it. The menu model asks
    // the display for its scale (JUCE runs dconf and gsettings for it), and JUCE reads
    // every installed font file the first time a text is measured.
    startTimer (startDelayMs);
    juce::MessageManager::callAsync ([this, alive = juce::WeakReference<MainWindow> (this)] {
        if (alive == nullptr)
            return;
        if (menuModel == nullptr)
            menuModel = std::make_unique<NativeMenuBarModel>();
        juce::Font ("Sans", 14.0f, juce::Font::plain).getStringWidthFloat ("Quintara");
    });
}

MainWindow::~MainWindow()
{
    stopTimer();
    MainContentComponent::deleteInstance();
    content = nullptr;
    AboutWindow::deleteInstance();
    menuModel = nullptr;
    CommandTable::deleteInstance();
}

void MainWindow::timerCallback()
{
    stopTimer();
    LaunchRequests::getInstance().setUiReady();

    if (menuModel == nullptr)
        menuModel = std::make_unique<NativeMenuBarModel>();
    content = MainContentComponent::getInstance();
    content->setMainMenu (menuModel.get());
    content->setVisible (false);
    content->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar, nullptr);
    content->setVisible (true);
    content->grabKeyboardFocus();

    LaunchRequests::getInstance().installPendingPackage();

    // Where the user left off, unless the player was started for a package or a list.
    if (! LaunchRequests::getInstance().wasAnythingHandedOver())
        SessionMemory::restore();
}
