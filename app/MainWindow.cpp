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
    menuModel = std::make_unique<NativeMenuBarModel>();
    startTimer (startDelayMs);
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
