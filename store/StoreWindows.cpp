/*
 * Ties the welcome window, the download window and the store connection together with callbacks
 * that capture this object. Teardown therefore clears the connection's callback first, then drops
 * the welcome window, the download window and the connection.
 */
#include "store/StoreWindows.h"

#include "store/ServerCommunication.h"

StoreWindows::StoreWindows()
{
    downloadWindow = std::make_unique<DownloadWindow>();

    auto showLogin = [this] (const juce::String& email, const juce::String& password) {
        downloadWindow->getContent().showLoggedIn (email, password);
    };
    ServerCommunication::getInstance()->onLoginStored = showLogin;

    welcome = std::make_unique<Tutorial>();
    welcome->showStore = [this] { showStore(); };
    welcome->onAccountCreated = showLogin;
}

StoreWindows::~StoreWindows()
{
    // Looks the connection up without creating one merely to clear its callback.
    if (auto* server = ServerCommunication::getInstanceWithoutCreating())
        server->onLoginStored = nullptr;
    welcome.reset();
    downloadWindow.reset();
    ServerCommunication::deleteInstance();
}

void StoreWindows::start()
{
    ServerCommunication::getInstance()->startVersionCheck();
    welcome->showIfFirstTime();
}

void StoreWindows::showStore()
{
    // Toggling a visible window would hide it.
    if (! downloadWindow->isVisible())
        downloadWindow->toggle();
    downloadWindow->toFront (true);
}

void StoreWindows::toggleStore()
{
    downloadWindow->toggle();
}
