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
    ended cleanly within downloadTimeoutMs, and its length is the one the server announced
    and the catalogue gave; before anything is fetched there must be room for it on the
    disk (compared without overflow, whatever size the catalogue gives). A run succeeds
    only when the installer says so (and the package is larger than minimumPackageBytes);
    failureMessage tells the user what went wrong otherwise.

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
        /** Connected, but the transfer stalled or missed its deadline. */
        serverStoppedAnswering,
        /** The catalogue gave no usable size for the piece. */
        noSize,
        sizeMismatch,
        diskFull,
        /** No private temporary file could be made. */
        noTemporaryFile,
        installFailed,
        tooSmall,
        stopped
    };

    juce::int64 getBytesReceived() const noexcept { return bytesReceived.load(); }
    bool hasInstallerStarted() const noexcept { return installerStarted.load(); }
    bool hasSucceeded() const noexcept { return outcome.load() == Outcome::succeeded; }
    Outcome getOutcome() const noexcept { return outcome.load(); }
    /** With diskFull: the free space the package needs (with spareBytes) and the space
        free on the fuller disk. */
    juce::int64 getBytesNeeded() const noexcept { return bytesNeeded.load(); }
    juce::int64 getBytesFree() const noexcept { return bytesFree.load(); }

    /** What the user is told under "Something went wrong with the import." after the
        last run (empty when the installer has had the package). Message thread, after the
        run. */
    juce::String failureMessage() const;

    /** Whether a disk with freeBytes free holds a package of packageBytes and
        spareBytes more; exact for every 64-bit value. */
    static bool hasRoom (juce::int64 freeBytes, juce::int64 packageBytes) noexcept;

    /** Stops the worker and waits for it, however long an installation needs to stop. */
    void stop();

    /** The folder for the temporary package: $TMPDIR or the system's. */
    static juce::File temporaryFolder();

    /** Removes the temporary packages that runs killed before their end left in
        temporaryFolder() (this user's plain files named with temporaryPrefix); called once
        at start, before any download. Returns how many it removed. Any thread. */
    static int removeLeftovers();

    static constexpr const char* temporaryPrefix = "quintara-download-";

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
    std::atomic<juce::int64> bytesNeeded { 0 }, bytesFree { 0 };

    JUCE_DECLARE_NON_COPYABLE (PieceDownloader)
};
