#include "store/PieceDownloader.h"

#include "pieces/LibraryPaths.h"
#include "pieces/PackageInstaller.h"
#include "store/HttpClient.h"

#include <fcntl.h>
#include <unistd.h>

PieceDownloader::PieceDownloader (Installer installerToUse) : juce::Thread ("download piece"), installer (std::move (installerToUse))
{
    if (! installer)
        installer = packageInstaller();
}

PieceDownloader::Installer PieceDownloader::packageInstaller (std::function<void (const PieceId&)> beforeReplacing)
{
    return [beforeReplacing = std::move (beforeReplacing)] (const juce::File& package, const std::function<bool()>& shouldStop) {
        PackageInstaller::Options options;
        options.shouldStop = shouldStop;
        options.beforeReplacing = beforeReplacing;
        return PackageInstaller::install (package, options).ok;
    };
}

PieceDownloader::~PieceDownloader()
{
    stop();
}

void PieceDownloader::stop()
{
    signalThreadShouldExit();
    waitForThreadToExit (-1);
}

void PieceDownloader::setDownload (const juce::String& newAddress, juce::int64 newExpectedBytes)
{
    const std::lock_guard<std::mutex> lock (settingsLock);
    address = newAddress;
    expectedBytes = newExpectedBytes;
}

void PieceDownloader::start()
{
    jassert (! isThreadRunning());
    bytesReceived = 0;
    installerStarted = false;
    outcome = Outcome::none;
    startThread();
}

juce::File PieceDownloader::temporaryFolder()
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("TMPDIR", {});
    if (fromEnvironment.isNotEmpty() && juce::File::isAbsolutePath (fromEnvironment) && juce::File (fromEnvironment).isDirectory())
        return juce::File (fromEnvironment);
    return juce::File ("/tmp");
}

void PieceDownloader::run()
{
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
    if (from.isEmpty() || expected <= 0)
        return Outcome::sizeMismatch;

    const auto folder = temporaryFolder();
    if (folder.getBytesFreeOnVolume() < expected + spareBytes
        || LibraryPaths::dataFolder().getBytesFreeOnVolume() < expected + spareBytes)
        return Outcome::diskFull;

    auto pattern = folder.getChildFile ("quintara-download-XXXXXX").getFullPathName().toStdString();
    const int fd = ::mkstemp (pattern.data());
    if (fd < 0)
        return Outcome::diskFull;
    const juce::File package (juce::String (pattern.c_str()));

    bool writeFailed = false;
    HttpClient::Options options;
    // Anything beyond the catalogue's size is not the package it describes.
    options.maxBytes = expected;
    options.shouldStop = [this] { return threadShouldExit(); };
    options.sink = [&] (const void* data, size_t size) {
        const auto* bytes = static_cast<const char*> (data);
        size_t written = 0;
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
    const bool flushed = ::fsync (fd) == 0;
    ::close (fd);

    auto finish = [&package] (Outcome result) {
        package.deleteFile();
        return result;
    };

    if (threadShouldExit() || response.aborted)
        return finish (Outcome::stopped);
    if (writeFailed || ! flushed)
        return finish (Outcome::diskFull);
    if (response.tooLarge)
        return finish (Outcome::sizeMismatch);
    if (! response.succeeded())
        return finish (Outcome::connectionFailed);
    if (response.bytesReceived != expected || (response.contentLength >= 0 && response.contentLength != expected)
        || package.getSize() != expected)
        return finish (Outcome::sizeMismatch);

    installerStarted = true;
    const bool installed = installer (package, [this] { return threadShouldExit(); });
    if (! installed)
        return finish (threadShouldExit() ? Outcome::stopped : Outcome::installFailed);
    return finish (response.bytesReceived > minimumPackageBytes ? Outcome::succeeded : Outcome::tooSmall);
}
