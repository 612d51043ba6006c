#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <map>

/** The caption table: every text the user sees, by key, in English (0) and French (1).

    Filled once from the embedded "mappingCaption_xml" before any window exists and
    read-only afterwards, so lookups need no lock. The current language is written on the
    message thread only.
*/
class Captions
{
public:
    /** Fills the table from the embedded caption document (a later load replaces it). */
    static void load();

    /** Fills the table from caption XML text; a text that does not parse leaves it empty. */
    static void loadFromText (const juce::String& xmlText);

    /** The text of key in the current language; the key itself when the table lacks it. */
    static juce::String get (const juce::String& key);

    static int getCurrentLanguage() noexcept { return currentLanguageIndex.load(); }
    static void setCurrentLanguage (int language) noexcept { currentLanguageIndex.store (language); }

    static int size() noexcept { return (int) table().size(); }
    static bool contains (const juce::String& key) { return table().count (key) != 0; }

    static constexpr int english = 0;
    static constexpr int french = 1;

private:
    static std::map<juce::String, std::map<int, juce::String>>& table();
    // Atomic: the store's catalogue worker reads it while it parses.
    static inline std::atomic<int> currentLanguageIndex { english };
};

/** Free-function forms used throughout the user interface. */
inline juce::String getCaption (const juce::String& key) { return Captions::get (key); }
inline int currentLanguage() noexcept { return Captions::getCurrentLanguage(); }
inline void loadCaptions() { Captions::load(); }
