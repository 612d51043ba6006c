/*
 * Turns catalogue XML into table entries and supplies the formatting, ordering and age rules for
 * them. Parsing reads the store address once, then readItem validates the id and size before
 * collecting the texts. Those texts are stored by position, which columnText and compare rely on.
 * Sizes and release times are also kept as numbers, so sorting and age checks need not parse
 * display text. The functions keep no state between calls.
 */
#include "store/Catalogue.h"

#include "core/DecimalText.h"
#include "core/SafePath.h"
#include "core/SafeXml.h"
#include "localisation/StoreAddress.h"
#include "pieces/LibraryPaths.h"
#include "pieces/PieceDocuments.h"
#include "store/StoreClient.h"

#include <cmath>

namespace
{
juce::String field (const juce::XmlElement& item, const juce::String& name)
{
    const auto* child = item.getChildByName (name);
    // A missing element reads as empty text, so optional columns stay blank without shifting the
    // others.
    return child != nullptr ? child->getAllSubText() : juce::String();
}

juce::String withoutLastExtension (const juce::String& name)
{
    const int dot = name.lastIndexOfChar ('.');
    return dot >= 0 ? name.substring (0, dot) : name;
}

juce::String twoDigits (int value)
{
    return juce::String (value).paddedLeft ('0', 2);
}
} // namespace

std::optional<std::vector<CatalogueEntry>> Catalogue::parse (const juce::String& xmlText, int language)
{
    const auto xml = SafeXml::parse (xmlText, SafeXml::Kind::catalogue);
    // No value means the document was unreadable; a readable one whose items are all rejected
    // gives an empty vector instead. CatalogueFetcher retries only the first case.
    if (! xml)
        return std::nullopt;

    // The base address comes from the environment or "store.xml": read once, not per item.
    const auto storeBase = StoreAddress::storeBaseAddress();
    std::vector<CatalogueEntry> entries;
    for (const auto* item : xml.root->getChildIterator())
        if (auto entry = readItem (*item, language, storeBase))
            entries.push_back (std::move (*entry));
    return entries;
}

std::optional<CatalogueEntry> Catalogue::readItem (const juce::XmlElement& item, int language, const juce::String& storeBase)
{
    const juce::String lang = language != 0 ? "fr" : "en";
    CatalogueEntry entry;
    entry.id = field (item, "id");
    if (! StoreClient::isSafeCatalogueId (entry.id))
        return std::nullopt;
    const auto size = readSize (field (item, "pkg-filesize"));
    if (! size)
        return std::nullopt;
    entry.sizeBytes = *size;
    const auto address = StoreClient::packageAddress (entry.id, storeBase);

    const auto fileName = field (item, "pkg-filename");
    entry.pieceId.isUser = false;
    // Two endings are removed: "Name.abc.zip" becomes "Name.abc", then "Name". A name without a
    // dot is left unchanged.
    entry.pieceId.pieceName = withoutLastExtension (withoutLastExtension (fileName));
    entry.pieceId.composerName = LibraryPaths::splitPieceName (entry.pieceId.pieceName).composer;
    // These names become folders of the library; one that could not be is no piece.
    auto refused = [] (const juce::String& name) { return name.isNotEmpty() && SafePath::checkName (name).isNotEmpty(); };
    if (refused (entry.pieceId.pieceName) || refused (entry.pieceId.composerName))
        entry.pieceId.pieceName = entry.pieceId.composerName = {};

    const auto releasedOn = field (item, "released-on");
    entry.releaseTime = releaseTimeOf (releasedOn);

    // The order of these additions is the column numbering: the first is column 1, the size is
    // column 7 and the address is column 11. Inserting or moving one breaks sizeColumn,
    // statusColumn and any lookup by number.
    entry.texts.add (entry.pieceId.composerName);
    entry.texts.add (field (item, "name-" + lang));
    entry.texts.add (field (item, "instrumentation-preview-" + lang));
    entry.texts.add (field (item, "period-" + lang));
    entry.texts.add (field (item, "year-composed"));
    entry.texts.add (field (item, "form-" + lang));
    entry.texts.add (sizeText (entry.sizeBytes));
    entry.texts.add (durationText (DecimalText::toDouble (field (item, "duration")), false));
    entry.texts.add (field (item, "audio-channels"));
    entry.texts.add (field (item, "score-orchestration-" + lang));
    entry.texts.add (address);
    entry.texts.add (releasedOn);
    return entry;
}

std::optional<juce::int64> Catalogue::readSize (const juce::String& text)
{
    const auto digits = text.trim();
    // 11 digits hold every size up to the cap, which DecimalText then reads exactly.
    if (digits.isEmpty() || digits.length() > 11 || ! digits.containsOnly ("0123456789"))
        return std::nullopt;
    const auto bytes = DecimalText::toInt64 (digits);
    if (bytes < 1 || bytes > maxPackageBytes)
        return std::nullopt;
    return bytes;
}

juce::String Catalogue::sizeText (juce::int64 bytes)
{
    return PieceDocuments::sizeText (bytes);
}

juce::String Catalogue::durationText (double seconds, bool withHundredths)
{
    // Outside values: nothing, a negative or an absurd duration shows as nothing.
    if (! std::isfinite (seconds) || seconds < 0.0 || seconds > 1.0e7)
        seconds = 0.0;

    // For 330 seconds, ms is 330000 and minutesF 5.5, so minutes is 5 and the remaining half gives
    // 30 seconds: "05m 30s ". Minutes are not split into hours, so 7200 seconds gives "120m 00s ".
    const float ms = (float) (seconds * 1000.0);
    const float minutesF = ms / 60000.0f;
    const float minutes = std::floor (minutesF);
    const float secsF = (minutesF - minutes) * 60.0f;
    const float secs = std::floor (secsF);
    const float hundredths = std::floor ((secsF - secs) * 100.0f);

    // Two digits are a minimum width, not a limit. The blank after "s" is part of the result even
    // without hundredths.
    auto text = twoDigits ((int) minutes) + "m " + twoDigits ((int) secs) + "s ";
    if (withHundredths)
        text += twoDigits ((int) hundredths) + "ms";
    return text;
}

juce::int64 Catalogue::releaseTimeOf (const juce::String& releasedOn)
{
    juce::StringArray parts;
    parts.addTokens (releasedOn, "-", "\"");
    // Exactly three pieces are required, so a date with a time appended after another hyphen gives
    // 0.
    if (parts.size() != 3)
        return 0;

    const int year = DecimalText::toInt (parts[0]);
    const int month = DecimalText::toInt (parts[1]);
    const int day = DecimalText::toInt (parts[2]);
    // The platform's calendar is only asked about dates it can hold.
    if (year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31)
        return 0;
    // juce::Time counts months from 0, hence the subtraction: "2024-03-05" passes month 2. The
    // final true selects local time.
    return juce::Time (year, month - 1, day, 0, 0, 0, 0, true).toMilliseconds();
}

bool Catalogue::isNewEntry (const CatalogueEntry& entry, juce::int64 nowMs)
{
    // Zero means no date and must be excluded first. The limit is inclusive, and a release date in
    // the future gives a negative age, which counts as new.
    return entry.releaseTime != 0 && nowMs - entry.releaseTime <= newForMs;
}

int Catalogue::compare (const CatalogueEntry& a, const CatalogueEntry& b, int columnId)
{
    // Sizes are compared by bytes because their texts mix units: "1.5 KB" would sort before "999
    // bytes". The explicit three-way result avoids narrowing a 64-bit difference to int.
    if (columnId == CatalogueEntry::sizeColumn)
        return a.sizeBytes < b.sizeBytes ? -1 : (a.sizeBytes > b.sizeBytes ? 1 : 0);
    // Natural order ignores case here and compares digit runs by value, placing "Op. 9" before
    // "Op. 10".
    return a.columnText (columnId).compareNatural (b.columnText (columnId), false);
}

double Catalogue::progressShare (juce::int64 received, juce::int64 size)
{
    if (size <= 0 || received <= 0)
        return 0.0;
    // 50 of 200 bytes gives 0.25; receiving more than the announced size stays at 1.
    return juce::jlimit (0.0, 1.0, (double) received / (double) size);
}
