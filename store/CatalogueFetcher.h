#pragma once

#include "store/Catalogue.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>

/** Fetches and parses the store's catalogue on its own worker thread ("LibraryTable").

    A catalogue that cannot be fetched or read is asked for again after a pause that
    doubles from firstRetryMs up to maxRetryMs, until it arrives or the worker is asked to
    stop. The entries are appended under a lock; the message thread copies them out with
    copyEntries once isLoaded() says the worker is done. No GUI.
*/
class CatalogueFetcher : public juce::Thread
{
public:
    CatalogueFetcher();
    ~CatalogueFetcher() override;

    /** Starts the worker: language chooses the "-en" (0) or "-fr" fields. */
    void start (int language);

    bool isLoaded() const noexcept { return loaded.load(); }
    bool foundNewEntries() const noexcept { return newEntries.load(); }
    int getAttempts() const noexcept { return attempts.load(); }

    std::vector<CatalogueEntry> copyEntries() const;
    int numEntries() const;

    /** The pause after the given number of failed attempts (1 for the first). */
    static int retryDelayMs (int failedAttempts) noexcept;

    static constexpr int firstRetryMs = 1000;
    static constexpr int maxRetryMs = 60000;

private:
    void run() override;

    mutable std::mutex entriesLock;
    std::vector<CatalogueEntry> entries;
    std::atomic<int> language { 0 };
    std::atomic<bool> loaded { false }, newEntries { false };
    std::atomic<int> attempts { 0 };

    JUCE_DECLARE_NON_COPYABLE (CatalogueFetcher)
};
