/*
 * Checks the caption table that getCaption reads, filled either from the embedded resource by
 * Captions::load or from a given text by loadFromText. The table and the current language are
 * shared by the whole process, so each test holds a LanguageRestorer that puts both back when it
 * ends. The first test checks that the resource is complete, the second compares chosen texts in
 * both languages, and the last uses small documents to fix the rules for duplicates, absent texts
 * and unreadable input.
 */
#include <gtest/gtest.h>

#include "resources/Resources.h"
#include "localisation/Captions.h"

namespace
{
// Works from the destructor, so the state is put back even when a failed ASSERT leaves the test
// early. The reload matters as much as the language: the last test ends with an empty table.
struct LanguageRestorer
{
    ~LanguageRestorer()
    {
        Captions::setCurrentLanguage (Captions::english);
        Captions::load();
    }
};

// Leaves the language switched after it returns. The table is not loaded again, as it holds the
// texts of both languages side by side.
juce::String inLanguage (int language, const juce::String& key)
{
    Captions::setCurrentLanguage (language);
    return getCaption (key);
}
} // namespace

TEST (Captions, TheResourceHoldsAll378CaptionsWithEveryInstrumentCode)
{
    LanguageRestorer restore;
    Captions::load();
    // An exact count: adding or removing a caption in the resource means changing this number too.
    EXPECT_EQ (Captions::size(), 378);

    // Codes are padded to three digits, so 7 is looked up as INSTRUMENT_007. Only the presence of
    // the key counts here, which is why INSTRUMENT_075, a caption without texts, passes as well.
    for (int code = 1; code <= 158; ++code)
        EXPECT_TRUE (Captions::contains ("INSTRUMENT_" + juce::String (code).paddedLeft ('0', 3))) << code;

    // Every other caption has an English text, and a French one where it has one at all.
    const auto xml = juce::parseXML (getResourceText ("mappingCaption_xml"));
    ASSERT_NE (xml, nullptr);
    for (auto* caption : xml->getChildIterator())
    {
        const auto key = caption->getTagName();
        // This caption is empty in both languages; the lookup test below expects "" for it.
        if (key == "INSTRUMENT_075")
            continue;
        EXPECT_TRUE (caption->getStringAttribute ("en").isNotEmpty()) << key;
        if (key != "POPUP_DELETE_BOOKMARK_FROM_PIECE_SECONDARY")
        {
            EXPECT_TRUE (caption->getStringAttribute ("fr").isNotEmpty()) << key;
        }
    }
}

TEST (Captions, LookupsInBothLanguages)
{
    LanguageRestorer restore;
    Captions::load();

    struct Case
    {
        const char* key;
        const char* english;
        // Null means that the French text is not compared, while "" means that it must be empty.
        const char* french;
    };

    // Accents are spelled as UTF-8 bytes. A hex escape takes in every hex digit that follows, so
    // "R\xc3\x89" "DUCTIONS" has to be split: the D would otherwise be read as part of the escape.
    const Case cases[] = {
        { "OK", "OK", "OK" },
        { "Waiting", "Waiting", "Waiting" },
        { "CANCEL", "Cancel", "Annuler" },
        { "INSTRUMENT_075", "", "" },
        { "POPUP_DELETE_BOOKMARK_FROM_PIECE_SECONDARY", "Do you also want to delete this bookmark from your lists?", "" },
        { "CHANGE_LANGAGE_WARNING", "This settings will be applied when restarting the application.",
          "Vos changements seront appliqu\xc3\xa9s au prochain d\xc3\xa9marrage de l'application." },
        { "QUINTARA_LIBRARY_SIZE", "Quintara Library : ", "Biblioth\xc3\xa9que Quintara : " },
        { "USER_LIBRARY_SIZE", "hard drive space used : ", "espace disque dur utilis\xc3\xa9 : " },
        { "FROM_MESS", "from mes.", nullptr },
        { "TO_MESS", "to mes.", nullptr },
        { "VOLUME", "Volume", nullptr },
        { "SPEED", "Speed", nullptr },
        { "MIXER_VIEW", "Mixer View", nullptr },
        { "STAGE_VIEW", "Stage View", nullptr },
        { "MORE_RECENT_VERSION_AVAILABLE", "A more recent version of Quintara is available.", nullptr },
        { "FILE_ALREADY_EXISTS_WARNING", "This file is already in your library. Replacing it will delete its bookmarks.", nullptr },
        { "POPUP_STEREO_FILE_IMPORT_SUCCESS_SHOW_IN_FINDER", "Show in Finder", nullptr },
        { "EMPTY_BOOKMARK_ITEM", "(Empty)", nullptr },
        { "DOWNLOAD_POPUP_SIGNUP_H", "Create Free Account", nullptr },
        { "SECTION_REDUCTIONS", "REDUCTIONS", "R\xc3\x89" "DUCTIONS" },
        { "GROUP_FLUTES", "FLUTES", "FL\xc3\x9b" "TES" },
        { "GROUP_DOOUBLEBASSES", "DOUBLEBASSES", "CONTREBASSES" },
        { "GROUP_BASSONS", "BASSOONS", "BASSONS" },
        { "GROUP_SOLO_CELLI", "SOLO CELLI", "VCELLES SOLISTES" },
        { "SECTION_AMBIENCE", "AMBIENCE", "AMBIANCE" },
        { "INSTRUMENT_001", "Piccolo 1", "Piccolo 1" },
        { "INSTRUMENT_007", "Alto Flute", "Fl\xc3\xbb" "te alto" },
        { "INSTRUMENT_014", "Eb Clarinet", "Clarinette en Mib" },
        { "INSTRUMENT_041", "Piccolo Trumpet", "Trompette piccolo" },
        { "INSTRUMENT_048", "Trombone 1", "Trombone 1" },
        { "INSTRUMENT_052", "Bass Trombone 2", "Trombone basse 2" },
        { "INSTRUMENT_053", "Sopr. Sax 1 (+Sopranino)", "Sax sopr. 1 (+sopranino)" },
        { "INSTRUMENT_060", "Bar. Sax 2 (+Bass)", "Sax bar. 2 (+basse)" },
        { "INSTRUMENT_077", "Violins I Tutti (a)", "Violons I tutti (a)" },
        { "INSTRUMENT_081", "Violins I e", "Violons I (e)" },
        { "INSTRUMENT_087", "Viola Tutti (a)", "Altos tutti (a)" },
        { "INSTRUMENT_100", "Doublebasses d", "Contrebasses (d)" },
        { "INSTRUMENT_128", "Ambience", "Ambiance" },
        { "INSTRUMENT_033", "Horn 1", "Cor 1" },
        { "INSTRUMENT_158", "Trumpet 6", "Trompette 6" },
    };

    for (const auto& c : cases)
    {
        // Both sides must be decoded alike: juce::String's plain constructor expects ASCII, so the
        // expected bytes go through fromUTF8.
        EXPECT_EQ (inLanguage (Captions::english, c.key), juce::String::fromUTF8 (c.english)) << c.key;
        if (c.french != nullptr)
        {
            EXPECT_EQ (inLanguage (Captions::french, c.key), juce::String::fromUTF8 (c.french)) << c.key;
        }
    }

    Captions::setCurrentLanguage (Captions::french);
    // The closing space is part of the caption, so loading must not trim the texts.
    EXPECT_TRUE (getCaption ("BUTTON_COMPOSER_MUSIC_FILE").endsWithChar (' '));
}

TEST (Captions, LoadingKeepsTheLastOccurrenceAndABadDocumentLeavesTheTableEmpty)
{
    LanguageRestorer restore;
    Captions::setCurrentLanguage (Captions::english);

    // The second A replaces the first as a whole and is not merged with it: two captions remain, A
    // reads "second" in English, and its French text is "" instead of "premier".
    Captions::loadFromText ("<CAPTIONS><A en=\"first\" fr=\"premier\"/><B fr=\"seul\"/><A en=\"second\"/></CAPTIONS>");
    EXPECT_EQ (Captions::size(), 2);
    EXPECT_EQ (getCaption ("A"), "second");
    // A known caption without a text in the current language gives "", neither the other
    // language's text nor the key.
    EXPECT_EQ (getCaption ("B"), "");
    Captions::setCurrentLanguage (Captions::french);
    EXPECT_EQ (getCaption ("A"), "");
    EXPECT_EQ (getCaption ("B"), "seul");

    // The two captions loaded above are still in the table when the first bad text arrives, so a
    // size of 0 shows that a failed load also clears what was there.
    for (const char* bad : { "", "not xml at all", "<CAPTIONS><A en=\"x\"" })
    {
        Captions::loadFromText (bad);
        EXPECT_EQ (Captions::size(), 0) << bad;
        // An unknown key comes back as itself, unlike a known caption without a text, which gives
        // "".
        EXPECT_EQ (getCaption ("A"), "A");
    }
}
