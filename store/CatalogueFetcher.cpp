/*
 * Downloads and parses the catalogue in a retry loop on a background thread, then publishes the
 * entries for other threads to copy. The loop ends after the first readable catalogue or when a
 * stop is requested. Entries are guarded by a mutex, while flags and counters are atomic. Readers
 * should wait for the loaded flag, because entries are added one at a time.
 */
#include "store/CatalogueFetcher.h"

#include "core/SafeXml.h"
#include "store/HttpClient.h"
#include "store/StoreClient.h"

CatalogueFetcher::CatalogueFetcher() : juce::Thread ("LibraryTable") {}

CatalogueFetcher::~CatalogueFetcher()
{
    // The order matters: the stop flag is set first, then notify wakes a worker pausing between
    // attempts, which would otherwise sleep up to a minute. The unlimited wait keeps the members
    // alive until run has finished with them.
    signalThreadShouldExit();
    notify();
    waitForThreadToExit (-1);
}

void CatalogueFetcher::start (int languageToUse)
{
    // Stored before the thread starts so that the worker cannot parse with the previous language.
    language = languageToUse;
    startThread();
}

std::vector<CatalogueEntry> CatalogueFetcher::copyEntries() const
{
    const std::lock_guard<std::mutex> lock (entriesLock);
    return entries;
}

int CatalogueFetcher::numEntries() const
{
    const std::lock_guard<std::mutex> lock (entriesLock);
    return (int) entries.size();
}

int CatalogueFetcher::retryDelayMs (int failedAttempts) noexcept
{
    int delay = firstRetryMs;
    // Failures 1, 2 and 3 give 1000, 2000 and 4000 ms; the seventh reaches 64000 and is cut to
    // 60000. Stopping at the maximum also prevents overflow after many failures.
    for (int i = 1; i < failedAttempts && delay < maxRetryMs; ++i)
        delay *= 2;
    return juce::jmin (delay, maxRetryMs);
}

void CatalogueFetcher::run()
{
    HttpClient::Options options;
    options.maxBytes = (juce::int64) SafeXml::maxBytes (SafeXml::Kind::catalogue);
    // Lets a transfer in progress notice the stop request, so that the destructor need not wait
    // for a full download.
    options.shouldStop = [this] { return threadShouldExit(); };

    while (! threadShouldExit())
    {
        ++attempts;
        const auto address = StoreClient::catalogueAddress();
        if (address.isNotEmpty())
        {
            const auto answer = HttpClient::get (address, options);
            if (answer.succeeded())
            {
                if (auto parsed = Catalogue::parse (answer.text(), language.load()))
                {
                    const auto now = juce::Time::currentTimeMillis();
                    for (auto& entry : *parsed)
                    {
                        // Checked before the entry is moved from, which would leave its contents
                        // unspecified.
                        const bool isNew = Catalogue::isNewEntry (entry, now);
                        {
                            const std::lock_guard<std::mutex> lock (entriesLock);
                            entries.push_back (std::move (entry));
                        }
                        if (isNew)
                            newEntries = true;
                    }
                    // Set last, after the entries and the new-entry flag, so a thread that sees it
                    // true also sees both complete.
                    loaded = true;
                    return;
                }
            }
        }
        // An empty address, a failed request and an unreadable catalogue all end up here.
        wait (retryDelayMs (attempts.load()));
    }
}
