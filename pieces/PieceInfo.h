#pragma once

#include <juce_core/juce_core.h>

/** The open piece's date, version and total audio size, shown by the information drawer.
    The date and version are stored in the metadata as "DATE" and "VERSION". Message
    thread, or a worker that holds the metadata store's lock. */
class PieceInfo
{
public:
    PieceInfo();
    ~PieceInfo();

    static PieceInfo* getInstance();
    static void deleteInstance();

    juce::String date;
    juce::String version { "1.0" };
    juce::int64 totalAudioBytes = 0;

    /** "YEAR MONTH DAY" with the month counted from 0: 24 June 2016 is "2016 5 24". */
    static juce::String formatDate (juce::Time day);
    /** Local midnight of a "YEAR MONTH DAY" text. Anything but three fields, or a day
        that does not exist between the years minYear and maxYear, is the epoch. */
    static juce::Time parseDate (const juce::String& text);

    /** Days in a month counted from 0 of the Gregorian calendar; 0 for no such month. */
    static int daysInMonth (int year, int month);

    static constexpr int minYear = 1;
    static constexpr int maxYear = 9999;

private:
    static PieceInfo* instance;

    JUCE_DECLARE_NON_COPYABLE (PieceInfo)
};
