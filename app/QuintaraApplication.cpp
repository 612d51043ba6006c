#include "app/QuintaraApplication.h"

#include "app/FileTypeRegistration.h"
#include "app/LaunchRequests.h"
#include "app/MainWindow.h"
#include "app/SingleInstanceChannel.h"
#include "audio/InstrumentMapper.h"
#include "localisation/SettingsManager.h"
#include "pieces/InterruptedWrites.h"
#include "pieces/PackageInstaller.h"
#include "bookmarks/CurrentBookmarkList.h"
#include "bookmarks/SessionMemory.h"
#include "pieces/ui/QNTInstaller.h"
#include "store/PieceDownloader.h"

namespace
{
// Packages go to the installer, bookmark lists to the list import.
struct LaunchHandler : LaunchRequests::Handler
{
    void installPackage (const juce::String& path) override
    {
        std::cerr << "Quintara: installing package " << path << std::endl;
        QNTInstaller::getInstance()->installPackage (path);
    }

    void importBookmarkList (const juce::String& path) override
    {
        // Copied on the list's worker: a large or hostile list does not hold up the window.
        CurrentBookmarkList::getInstance()->importListAsync (juce::File (path), [path] (const juce::String& failure) {
            if (failure.isEmpty())
                std::cerr << "Quintara: imported the bookmark list " << path << std::endl;
            else
                std::cerr << "Quintara: the bookmark list " << path << " was not imported: " << failure << std::endl;
        });
    }
};

LaunchHandler launchHandler;
} // namespace

QuintaraApplication::QuintaraApplication() = default;
QuintaraApplication::~QuintaraApplication() = default;

const juce::String QuintaraApplication::getApplicationName() { return "Quintara"; }
const juce::String QuintaraApplication::getApplicationVersion() { return "1.1.3"; }
// JUCE's single-instance lock is one file in /var/tmp for every user of the machine:
// another user's player would make ours exit at start. SingleInstanceChannel keeps one
// player per user instead, before JUCE starts.
bool QuintaraApplication::moreThanOneInstanceAllowed() { return true; }

void QuintaraApplication::initialise (const juce::String& commandLine)
{
    LaunchRequests::getInstance().setHandler (&launchHandler);

    // A player killed while it installed left its scratch folder, or the piece it was
    // replacing hidden; one killed while it wrote, copied, imported or downloaded left
    // temporary files and scratch folders: settled before anything else reads the library.
    PackageInstaller::settleInterruptedInstallations();
    InterruptedWrites::settle();
    PieceDownloader::removeLeftovers();

    SettingsManager::getInstance()->readStartupLanguage();
    mainWindow = std::make_unique<MainWindow> (getApplicationName());

    FileTypeRegistration::registerFileTypes (juce::File::getSpecialLocation (juce::File::currentExecutableFile),
                                             FileTypeRegistration::userDataHome());

    // The channel has been listening since the lock was taken; what arrived meanwhile
    // comes now, after this start-up's own command line.
    SingleInstanceChannel::getInstance().setReceiver ([this] (const juce::String& line) {
        anotherInstanceStarted (line);
    });

    anotherInstanceStarted (commandLine);
}

void QuintaraApplication::shutdown()
{
    // A launch from now on finds no socket and waits to become the player itself.
    SingleInstanceChannel::getInstance().setReceiver (nullptr);
    SingleInstanceChannel::getInstance().stopListening();
    // Kept while the player, the mix and the speed knob still exist.
    SessionMemory::save();
    mainWindow = nullptr;
    InstrumentMapper::deleteInstance();
    SettingsManager::deleteInstance();
}

void QuintaraApplication::anotherInstanceStarted (const juce::String& commandLine)
{
    LaunchRequests::getInstance().handleCommandLine (commandLine);
}

void QuintaraApplication::systemRequestedQuit()
{
    quit();
}
