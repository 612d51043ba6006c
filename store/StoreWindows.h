#pragma once

#include "store/DownloadWindow.h"
#include "store/Tutorial.h"

/** The store's windows as the player window holds them: the download window, created
    hidden, and the welcome window, with the links between them and the store connection
    (a stored or created login shows in the download window; closing the welcome window
    opens the store). Deleting it closes both and stops the store's workers.
    Message thread.
*/
class StoreWindows
{
public:
    StoreWindows();
    ~StoreWindows();

    /** Starts the version check and shows the welcome window when it is due. */
    void start();

    void showStore();
    void toggleStore();

private:
    std::unique_ptr<DownloadWindow> downloadWindow;
    std::unique_ptr<Tutorial> welcome;

    JUCE_DECLARE_NON_COPYABLE (StoreWindows)
};
