#include "app/MainWindow.h"

#include "app/LaunchRequests.h"
#include "app/MainContentComponent.h"
#include "localisation/Captions.h"

MainWindow::MainWindow (const juce::String&)
{
    loadCaptions();
    startTimer (startDelayMs);
}

MainWindow::~MainWindow()
{
    stopTimer();
    MainContentComponent::deleteInstance();
    content = nullptr;
}

void MainWindow::timerCallback()
{
    stopTimer();
    LaunchRequests::getInstance().setUiReady();

    content = MainContentComponent::getInstance();
    content->setVisible (false);
    content->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar, nullptr);
    content->setVisible (true);
    content->grabKeyboardFocus();

    LaunchRequests::getInstance().installPendingPackage();
}
