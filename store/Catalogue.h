#pragma once

#include "store/CatalogueEntry.h"

#include <optional>
#include <vector>

/** Reading the store's catalogue and the texts its table shows. The catalogue comes from
    the network, so it is read through SafeXml, its numbers through DecimalText and its ids
    are checked before they go into an address. An item with an unsafe id, or whose size
    is missing, not a whole number or outside 1 byte to maxPackageBytes, is left out; a
    piece or composer name that SafePath refuses is dropped, so that the entry can never
    count as installed. No GUI; any thread.
*/
class Catalogue
{
public:
    /** The entries of a catalogue text, in document order; none when it does not parse.
        language 0 takes the "-en" fields, any other the "-fr" ones. */
    static std::optional<std::vector<CatalogueEntry>> parse (const juce::String& xmlText, int language);

    /** The entry of one item element; its package address lies below storeBase. */
    static std::optional<CatalogueEntry> readItem (const juce::XmlElement& item, int language, const juce::String& storeBase);

    /** The size of a "pkg-filesize" text: digits only (blanks around them allowed), from
        1 to maxPackageBytes; none otherwise. */
    static std::optional<juce::int64> readSize (const juce::String& text);

    /** "1 byte", "999 bytes", "1.5 KB", "1.2 MB", "2.0 GB" (1000-based), as the drawer writes sizes. */
    static juce::String sizeText (juce::int64 bytes);

    /** "05m 30s " and, with hundredths, "00m 00s 25ms". */
    static juce::String durationText (double seconds, bool withHundredths);

    /** Local midnight of "YEAR-MONTH-DAY" in milliseconds since 1970, 0 for anything else. */
    static juce::int64 releaseTimeOf (const juce::String& releasedOn);

    /** Released at most 45 days before now. */
    static bool isNewEntry (const CatalogueEntry& entry, juce::int64 nowMs);

    /** Negative, 0 or positive as a sorts before, with or after b by that column: natural
        text order, or the size for column 7. */
    static int compare (const CatalogueEntry& a, const CatalogueEntry& b, int columnId);

    /** The share of a download done, 0..1; 0 when the size is unknown. */
    static double progressShare (juce::int64 received, juce::int64 size);

    /** The largest package the store may announce. */
    static constexpr juce::int64 maxPackageBytes = (juce::int64) 64 * 1024 * 1024 * 1024;
    static constexpr juce::int64 newForMs = (juce::int64) 45 * 86400 * 1000;
};
