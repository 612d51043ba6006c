#pragma once

#include <juce_events/juce_events.h>

#include "pieces/PieceId.h"

#include <atomic>
#include <functional>
#include <mutex>

/** Fetches one piece package and installs it, on its own worker thread ("download
    piece"), then sends a change message, which listeners receive on the message thread.

    The package goes to a private temporary file (mkstemp, mode 0600) that is removed
    afterwards. It is installed only when the answer had a success status, the transfer
    ended cleanly, and its length is the one the server announced and the catalogue gave;
    before anything is fetched there must be room for it on the disk. A run succeeds only
    when the installer says so (and the package is larger than minimumPackageBytes).

    Asking the worker to stop aborts a transfer at once; an installation that has begun is
    asked to stop at its next safe step and waited for, never cut off. The progress fields
    are atomic, read by the message thread while the worker writes them.
*/
class PieceDownloader : public juce::Thread,
                        public juce::ChangeBroadcaster
{
public:
    /** Installs a package file; polled shouldStop asks it to stop between safe steps. */
    using Installer = std::function<bool (const juce::File& package, const std::function<bool()>& shouldStop)>;

    /** Without an installer, packageInstaller() is used. */
    explicit PieceDownloader (Installer installer = {});

    /** PackageInstaller's routine, stopping when asked; beforeReplacing (if any) is told
        of a piece about to be replaced. */
    static Installer packageInstaller (std::function<void (const PieceId&)> beforeReplacing = {});
    ~PieceDownloader() override;

    /** The next run's package address and the size the catalogue gives for it. Message
        thread, while no run is going. */
    void setDownload (const juce::String& address, juce::int64 expectedBytes);

    /** Starts one run. */
    void start();

    enum class Outcome
    {
        none,
        succeeded,
        connectionFailed,
        sizeMismatch,
        diskFull,
        installFailed,
        tooSmall,
        stopped
    };

    juce::int64 getBytesReceived() const noexcept { return bytesReceived.load(); }
    bool hasInstallerStarted() const noexcept { return installerStarted.load(); }
    bool hasSucceeded() const noexcept { return outcome.load() == Outcome::succeeded; }
    Outcome getOutcome() const noexcept { return outcome.load(); }

    /** Stops the worker and waits for it, however long an installation needs to stop. */
    void stop();

    /** The folder for the temporary package: $TMPDIR or the system's. */
    static juce::File temporaryFolder();

    static constexpr juce::int64 minimumPackageBytes = 1000000;
    /** Free space kept beyond the package on the temporary and library disks. */
    static constexpr juce::int64 spareBytes = 16 * 1024 * 1024;

private:
    void run() override;
    Outcome download();

    Installer installer;
    std::mutex settingsLock;
    juce::String address;
    juce::int64 expectedBytes = 0;

    std::atomic<juce::int64> bytesReceived { 0 };
    std::atomic<bool> installerStarted { false };
    std::atomic<Outcome> outcome { Outcome::none };

    JUCE_DECLARE_NON_COPYABLE (PieceDownloader)
};
