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
    if (auto* store = PieceDataManager::getInstanceWithoutCreating())
    {
        store->unregisterValue ("DATE", &date);
        store->unregisterValue ("VERSION", &version);
    }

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

    return juce::Time (DecimalText::toInt (parts[0]), DecimalText::toInt (parts[1]), DecimalText::toInt (parts[2]), 0, 0, 0, 0, true);
}
