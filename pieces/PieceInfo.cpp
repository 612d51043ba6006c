/*
 * Holds the open piece's date and version where the metadata store can reach them, and converts
 * dates between text and juce::Time. The constructor gives the store the addresses of both
 * strings, and the destructor withdraws them so that no dangling pointer stays registered.
 */
#include "pieces/PieceInfo.h"

#include "core/DecimalText.h"
#include "pieces/PieceDataManager.h"

PieceInfo* PieceInfo::instance = nullptr;

PieceInfo::PieceInfo() : date (formatDate (juce::Time::getCurrentTime()))
{
    auto* store = PieceDataManager::getInstance();
    store->registerStringValue ("DATE", &date);
    store->registerStringValue ("VERSION", &version);
}

PieceInfo::~PieceInfo()
{
    // The store may already be deleted at shutdown; getInstance() would make a new one just to
    // unregister from it.
    if (auto* store = PieceDataManager::getInstanceWithoutCreating())
    {
        store->unregisterValue ("DATE", &date);
        store->unregisterValue ("VERSION", &version);
    }

    // deleteInstance relies on this to clear the pointer, while an object made directly leaves the
    // shared one alone.
    if (instance == this)
        instance = nullptr;
}

PieceInfo* PieceInfo::getInstance()
{
    if (instance == nullptr)
        instance = new PieceInfo();
    return instance;
}

void PieceInfo::deleteInstance()
{
    delete instance;
}

juce::String PieceInfo::formatDate (juce::Time day)
{
    return juce::String (day.getYear()) + " " + juce::String (day.getMonth()) + " " + juce::String (day.getDayOfMonth());
}

juce::Time PieceInfo::parseDate (const juce::String& text)
{
    juce::StringArray parts;
    parts.addTokens (text, " ", {});
    if (parts.size() != 3)
        return juce::Time (0);

    // Bounded before juce::Time sees them: its arithmetic overflows on extreme years, and
    // the C library would move a day or month that does not exist into another one.
    const auto year = DecimalText::toInt64 (parts[0]);
    const auto month = DecimalText::toInt64 (parts[1]);
    const auto day = DecimalText::toInt64 (parts[2]);
    // The order matters: year and month are known to be in range before they are cast to int.
    // "2023 1 29" is refused because that February has 28 days; "2024 1 29" passes.
    if (year < minYear || year > maxYear || month < 0 || month > 11 || day < 1 || day > daysInMonth ((int) year, (int) month))
        return juce::Time (0);

    return juce::Time ((int) year, (int) month, (int) day, 0, 0, 0, 0, true);
}

int PieceInfo::daysInMonth (int year, int month)
{
    static const int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    if (month < 0 || month > 11)
        return 0;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 1 && leap ? 29 : days[month];
}
