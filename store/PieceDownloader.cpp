/*
 * Fetches one package on a thread of its own, installs it and leaves the result in outcome. The
 * settings are stored under a lock, start resets the counters and launches the thread, and the
 * thread works from its own copies. The body streams into a temporary file, which is deleted on
 * every return after its creation. The installer runs only when the transfer and all size checks
 * have passed.
 */
#include "store/PieceDownloader.h"

#include "core/FolderListing.h"
#include "pieces/LibraryPaths.h"
#include "pieces/PackageInstaller.h"
#include "store/Catalogue.h"
#include "store/HttpClient.h"

#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

PieceDownloader::PieceDownloader (Installer installerToUse) : juce::Thread ("download piece"), installer (std::move (installerToUse))
{
    if (! installer)
        installer = packageInstaller();
}

PieceDownloader::Installer PieceDownloader::packageInstaller (std::function<void (const PieceId&)> beforeReplacing)
{
    // The callback is moved into the returned function, which outlives this call.
    return [beforeReplacing = std::move (beforeReplacing)] (const juce::File& package, const std::function<bool()>& shouldStop) {
        PackageInstaller::Options options;
        options.shouldStop = shouldStop;
        options.beforeReplacing = beforeReplacing;
        return PackageInstaller::install (package, options).ok;
    };
}

PieceDownloader::~PieceDownloader()
{
    // The thread has to end here: the base class's destructor runs only after the members that the
    // thread uses are gone.
    stop();
}

void PieceDownloader::stop()
{
    signalThreadShouldExit();
    // -1 waits without a time limit. The wait ends because the transfer and the installer are both
    // given a function that reports the exit signal.
    waitForThreadToExit (-1);
}

void PieceDownloader::setDownload (const juce::String& newAddress, juce::int64 newExpectedBytes)
{
    // One lock covers both values, so the thread cannot pair a new address with an old size. A
    // download already past its copying keeps what it took.
    const std::lock_guard<std::mutex> lock (settingsLock);
    address = newAddress;
    expectedBytes = newExpectedBytes;
}

void PieceDownloader::start()
{
    jassert (! isThreadRunning());
    // Reset before the thread starts, so that none of its results can be overwritten.
    bytesReceived = 0;
    installerStarted = false;
    outcome = Outcome::none;
    bytesNeeded = 0;
    bytesFree = 0;
    startThread();
}

juce::File PieceDownloader::temporaryFolder()
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("TMPDIR", {});
    // A TMPDIR that is relative or names no existing folder is passed over in favour of /tmp.
    if (fromEnvironment.isNotEmpty() && juce::File::isAbsolutePath (fromEnvironment) && juce::File (fromEnvironment).isDirectory())
        return juce::File (fromEnvironment);
    return juce::File ("/tmp");
}

int PieceDownloader::removeLeftovers()
{
    FolderListing::Options files;
    files.folders = false;
    int removed = 0;
    for (const auto& entry : FolderListing::list (temporaryFolder(), files))
    {
        struct stat info {};
        // lstat describes a link itself and not its target, so the owner compared is that of the
        // entry about to be deleted.
        if (entry.name.startsWith (temporaryPrefix) && ::lstat (entry.file.getFullPathName().toRawUTF8(), &info) == 0
            && info.st_uid == ::getuid() && entry.file.deleteFile())
            ++removed;
    }
    return removed;
}

void PieceDownloader::run()
{
    // Stored before the message goes out, so a listener that reacts to it finds the final outcome.
    outcome = download();
    sendChangeMessage();
}

PieceDownloader::Outcome PieceDownloader::download()
{
    juce::String from;
    juce::int64 expected = 0;
    {
        const std::lock_guard<std::mutex> lock (settingsLock);
        from = address;
        expected = expectedBytes;
    }
    // The size serves as the room needed, the cap, the basis of the deadline and the final
    // comparison, so nothing starts without one.
    if (expected <= 0)
        return Outcome::noSize;
    if (from.isEmpty())
        return Outcome::connectionFailed;

    const auto folder = temporaryFolder();
    // The tighter volume decides: with 5 GB free on one and 1 GB on the other, 1 GB is tested.
    const auto freeBytes = juce::jmin (folder.getBytesFreeOnVolume(), LibraryPaths::dataFolder().getBytesFreeOnVolume());
    // Stops at the largest 64-bit value, since a signed overflow would be undefined.
    bytesNeeded = expected > std::numeric_limits<juce::int64>::max() - spareBytes ? std::numeric_limits<juce::int64>::max() : expected + spareBytes;
    bytesFree = freeBytes;
    if (! hasRoom (freeBytes, expected))
        return Outcome::diskFull;

    // mkstemp writes the real name over the six X's, so it needs a writable buffer, which is read
    // back below.
    auto pattern = (folder.getFullPathName() + "/" + temporaryPrefix + "XXXXXX").toStdString();
    const int fd = ::mkstemp (pattern.data());
    if (fd < 0)
        return Outcome::noTemporaryFile;
    const juce::File package (juce::String (pattern.c_str()));

    bool writeFailed = false;
    HttpClient::Options options;
    // Anything beyond the catalogue's size is not the package it describes.
    options.maxBytes = expected;
    options.totalTimeoutMs = HttpClient::downloadDeadlineMs (expected);
    options.stallTimeoutSeconds = 30;
    options.shouldStop = [this] { return threadShouldExit(); };
    options.sink = [&] (const void* data, size_t size) {
        const auto* bytes = static_cast<const char*> (data);
        size_t written = 0;
        // write may take fewer bytes than asked: if 600 of 1000 go out, the next turn offers the
        // remaining 400 from offset 600.
        while (written < size)
        {
            const auto n = ::write (fd, bytes + written, size - written);
            if (n <= 0)
            {
                writeFailed = true;
                return false;
            }
            written += (size_t) n;
        }
        bytesReceived += (juce::int64) size;
        return true;
    };

    const auto response = HttpClient::get (from, options);
    // Flushing brings out write errors that the system had put off, before the file is handed on.
    const bool flushed = ::fsync (fd) == 0;
    ::close (fd);

    auto finish = [&package] (Outcome result) {
        package.deleteFile();
        return result;
    };

    // Tested first, because a stopped transfer is also incomplete and would otherwise be reported
    // as a failed connection.
    if (threadShouldExit() || response.aborted)
        return finish (Outcome::stopped);
    if (writeFailed || ! flushed)
    {
        // Measured again for failureMessage, as the transfer itself has used space since the first
        // figure.
        bytesFree = folder.getBytesFreeOnVolume();
        return finish (Outcome::diskFull);
    }
    if (response.tooLarge)
        return finish (Outcome::sizeMismatch);
    if (response.timedOut)
        return finish (Outcome::serverStoppedAnswering);
    if (! response.succeeded())
        return finish (Outcome::connectionFailed);
    // The bytes received, the announced length and the file on disk must all match; a length of -1
    // means none was announced and is skipped. With 1000 expected, a body of 900 ends here.
    if (response.bytesReceived != expected || (response.contentLength >= 0 && response.contentLength != expected)
        || package.getSize() != expected)
        return finish (Outcome::sizeMismatch);

    installerStarted = true;
    const bool installed = installer (package, [this] { return threadShouldExit(); });
    // An installer that gives up because of a stop counts as stopped, not as a failed install.
    if (! installed)
        return finish (threadShouldExit() ? Outcome::stopped : Outcome::installFailed);
    // Size is judged after installing, so tooSmall describes a package whose installation has
    // already succeeded.
    return finish (response.bytesReceived > minimumPackageBytes ? Outcome::succeeded : Outcome::tooSmall);
}

// Exactly enough passes: if spareBytes were 100, 350 free bytes would admit a package of 250 but
// not 251.
bool PieceDownloader::hasRoom (juce::int64 freeBytes, juce::int64 packageBytes) noexcept
{
    // freeBytes - spareBytes cannot overflow once freeBytes >= spareBytes; packageBytes +
    // spareBytes could.
    return freeBytes >= spareBytes && packageBytes <= freeBytes - spareBytes;
}

juce::String PieceDownloader::failureMessage() const
{
    // An empty text means there is no message from here. An Outcome not named in the switch would
    // get the connection text at the end, as stopped does.
    switch (outcome.load())
    {
        case Outcome::none:
        case Outcome::succeeded:
        case Outcome::installFailed:
        case Outcome::tooSmall:
            return {};
        case Outcome::serverStoppedAnswering:
            return "The store server stopped answering.";
        case Outcome::noSize:
            return "The store's catalogue gives no size for this piece.";
        case Outcome::sizeMismatch:
            return "The store sent a package of another size than its catalogue gives.";
        case Outcome::diskFull:
            return "There is not enough free disk space: the piece needs " + Catalogue::sizeText (bytesNeeded.load()) + ", and "
                 + Catalogue::sizeText (bytesFree.load()) + " is free.";
        case Outcome::noTemporaryFile:
            return "The temporary folder " + temporaryFolder().getFullPathName() + " cannot be written.";
        case Outcome::connectionFailed:
        case Outcome::stopped:
            break;
    }
    return "This could be related to your internet connection.";
}
