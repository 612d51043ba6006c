/*
 * Checks the store's text handling on literal strings, without contacting a server: version
 * answers, scraped pages, catalogue ids turned into addresses, and catalogue XML turned into
 * entries that are then described and compared. Several tests walk a table of inputs and expected
 * results and print the input on a mismatch. The two tests that expect package addresses set
 * QUINTARA_STORE_URL for the whole process and unset it on their last line, so an ASSERT that
 * fails before then leaves it set for later tests.
 */
#include <gtest/gtest.h>

#include "store/AppVersion.h"
#include "store/Catalogue.h"
#include "store/HttpClient.h"
#include "store/StoreClient.h"
#include "store/StorePages.h"

// The expected answers hold for a current version that compares equal to 1.1.3, so the table has
// to be revised when AppVersion::current moves on.
TEST (AppVersion, VersionsAreComparedAsNumbers)
{
    const struct
    {
        const char* candidate;
        bool newer;
    } cases[] = {
        { "1.1.4", true },   { "1.1.3", false },   { "1.2", true },    { "2.0", true },     { "1.1.3.1", true },
        { "1.0.0.0", false }, { "1.1.3.0", false }, { "1.1.10", true }, { "1.1.2", false },  { "", false },
        { "abc", false },    { "1.1", false },     { "01.01.04", true }, { "-5.0", false }, { "99999999999999999999", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (AppVersion::isNewerVersion (c.candidate, AppVersion::current), c.newer) << c.candidate;
}

TEST (AppVersion, TheAnswerIsAVersionABlankAndAnHttpsAddress)
{
    // A null version marks an answer that must be refused. Exactly one blank may separate the two
    // parts, and the address needs https and something after it. A final line feed is dropped,
    // while a carriage return before it stays in the address.
    const struct
    {
        const char* answer;
        const char* version;
        const char* address;
    } cases[] = {
        { "1.1.4 https://store.example/get", "1.1.4", "https://store.example/get" },
        { "1.1.4 https://store.example/get\n", "1.1.4", "https://store.example/get" },
        { "1.1.4 https://store.example/get\r\n", "1.1.4", "https://store.example/get\r" },
        { "1.1.4  https://store.example/get", nullptr, nullptr },
        { "1.1.4", nullptr, nullptr },
        { "1.1.4 https://a/b extra", nullptr, nullptr },
        { "1.1.4 http://store.example/get", nullptr, nullptr },
        { "1.1.4 file:///etc/passwd", nullptr, nullptr },
        { "1.1.4 https://", nullptr, nullptr },
        { "1.1.4 javascript:alert(1)", nullptr, nullptr },
        { "", nullptr, nullptr },
    };
    for (const auto& c : cases)
    {
        const auto parsed = AppVersion::parseAnswer (c.answer);
        // Past this check a parsed answer implies a row with a version and an address, so the
        // comparisons below never receive a null pointer.
        ASSERT_EQ (parsed.has_value(), c.version != nullptr) << c.answer;
        if (parsed)
        {
            EXPECT_EQ (parsed->version, c.version);
            EXPECT_EQ (parsed->downloadPage, c.address);
        }
    }
}

TEST (StorePages, FormTokenErrorBoxAndMarkers)
{
    // The token runs from the first marker to the next quote, or to the end of the page when no
    // quote follows. Without the full marker the result is empty.
    EXPECT_EQ (StorePages::scrapeFormToken ("<meta name=\"csrf-token\" content=\"abc123\" />"), "abc123");
    EXPECT_EQ (StorePages::scrapeFormToken ("x csrf-token\" content=\"first\" csrf-token\" content=\"second\""), "first");
    EXPECT_EQ (StorePages::scrapeFormToken ("csrf-token\" content=\"unterminated"), "unterminated");
    EXPECT_EQ (StorePages::scrapeFormToken ("<meta name=\"csrf\" content=\"abc\">"), "");
    EXPECT_EQ (StorePages::scrapeFormToken (""), "");

    EXPECT_TRUE (StorePages::showsLoggedIn ("<a href=\"https://s/account\">redirected</a>"));
    EXPECT_TRUE (StorePages::showsLoggedIn ("<article class=\"registration\">"));
    EXPECT_FALSE (StorePages::showsLoggedIn ("<article class=\"login\">"));

    // The header comes from the box's h2 and the item from the first li alone; the second li is
    // ignored.
    const auto box = StorePages::signUpError (
        "<div id=\"errorExplanation\"><h2 class=\"header\">Email taken</h2><ul><li>Choose another</li><li>x</li></ul>");
    EXPECT_EQ (box.header, "Email taken");
    EXPECT_EQ (box.item, "Choose another");
    // The word by itself, outside an element's id, doesn't make an error box.
    EXPECT_TRUE (StorePages::signUpError ("<p>errorExplanation</p>").header.isEmpty());

    // Success needs all three: a true first argument, a page that isn't empty, and no error box in
    // it.
    EXPECT_TRUE (StorePages::signUpSucceeded (true, "<html>welcome</html>"));
    EXPECT_FALSE (StorePages::signUpSucceeded (false, "<html>welcome</html>"));
    EXPECT_FALSE (StorePages::signUpSucceeded (true, ""));
    EXPECT_FALSE (StorePages::signUpSucceeded (true, "<div id=\"errorExplanation\">"));
}

TEST (StorePages, APageThatIsNotUtf8IsStillReadSafely)
{
    // A Latin-1 page: its bytes are not UTF-8. Read as they are, the scrapers' pieces of
    // it once wrote past their buffers.
    HttpClient::Response answer;
    // The response is filled in by hand as a finished request, so that text() does the decoding
    // under test.
    answer.completed = true;
    answer.status = 200;
    const std::string page = "<meta name=\"csrf-token\" content=\"t\xe9\" /><div id=\"errorExplanation\">"
                             "<h2 class=\"header\">D\xe9j\xe0 pris</h2><ul><li>Autre adresse\x80</li></ul></div>";
    answer.body.append (page.data(), page.size());

    const auto text = answer.text();
    // The lone byte E9 becomes é, which is C3 A9 in UTF-8. CharPointer_UTF8 is needed because
    // juce::String takes a plain char pointer as ASCII.
    EXPECT_EQ (StorePages::scrapeFormToken (text), juce::String (juce::CharPointer_UTF8 ("t\xc3\xa9")));
    const auto box = StorePages::signUpError (text);
    EXPECT_EQ (box.header, juce::String (juce::CharPointer_UTF8 ("D\xc3\xa9j\xc3\xa0 pris")));
    // Byte 80 is read as the euro sign, as in Windows-1252; in strict Latin-1 it would be a
    // control character.
    EXPECT_EQ (box.item, juce::String (juce::CharPointer_UTF8 ("Autre adresse\xe2\x82\xac")));
}

TEST (StoreClient, OnlySafeCatalogueIdsBecomeAddresses)
{
    ::setenv ("QUINTARA_STORE_URL", "https://store.example", 1);
    EXPECT_EQ (StoreClient::packageAddress ("piece-12_b.v2"), "https://store.example/library/piece-12_b.v2");
    // Each of these would be empty, climb or split the path, start a query or fragment, or need
    // escaping. The answer is an empty address, not a cleaned-up id.
    for (const char* id : { "", ".", "..", "../x", "a/b", "a?b", "a#b", "a%2fb", "a b", "a\nb", "é" })
        EXPECT_TRUE (StoreClient::packageAddress (id).isEmpty()) << id;
    // Length is limited too: 129 characters are refused although each one is allowed.
    EXPECT_TRUE (StoreClient::packageAddress (juce::String::repeatedString ("a", 129)).isEmpty());
    ::unsetenv ("QUINTARA_STORE_URL");
}

TEST (Catalogue, SizeAndDurationTexts)
{
    // Units are decimal, with one decimal place from 1000 bytes up: 1234567 / 1000000 gives 1.2
    // MB.
    const std::pair<juce::int64, const char*> sizes[] = {
        { 0, "0 bytes" },          { 1, "1 byte" },          { 999, "999 bytes" },     { 1000, "1.0 KB" },
        { 1500, "1.5 KB" },        { 1234567, "1.2 MB" },    { 2000000000, "2.0 GB" }, { 5000000000LL, "5.0 GB" },
    };
    for (const auto& [bytes, text] : sizes)
        EXPECT_EQ (Catalogue::sizeText (bytes), text) << bytes;

    // The trailing blank is part of the text. 330.5 seconds is 5 * 60 + 30 with the half dropped;
    // negative and NaN durations show as zero.
    const struct
    {
        double seconds;
        bool hundredths;
        const char* text;
    } durations[] = {
        { 65.0, false, "01m 05s " }, { 330.5, false, "05m 30s " }, { 0.25, true, "00m 00s 25ms" },
        { 0.0, false, "00m 00s " },  { -4.0, false, "00m 00s " },  { std::nan (""), false, "00m 00s " },
    };
    for (const auto& d : durations)
        EXPECT_EQ (Catalogue::durationText (d.seconds, d.hundredths), d.text) << d.seconds;
}

TEST (Catalogue, ItemsBecomeEntries)
{
    ::setenv ("QUINTARA_STORE_URL", "https://store.example", 1);
    // Besides the complete first item, each one bends a single rule or more: a double extension
    // and a date with slashes, an unsafe id, a file name without a composer and a size padded with
    // blanks, and a composer part of "~".
    const auto xml = "<library>"
                     "<item><id>p1</id><pkg-filename>Bach_Suite_One.qnt</pkg-filename><pkg-filesize>3000000000</pkg-filesize>"
                     "<name-en>Suite</name-en><name-fr>Suite FR</name-fr><duration>65</duration><released-on>2016-5-24</released-on></item>"
                     "<item><id>p2</id><pkg-filename>A_B_C.qnt.zip</pkg-filename><pkg-filesize>1</pkg-filesize>"
                     "<released-on>2016/05/24</released-on></item>"
                     "<item><id>../etc</id><pkg-filename>X_Y_Z.qnt</pkg-filename><pkg-filesize>5</pkg-filesize></item>"
                     "<item><id>p4</id><pkg-filename>Solo.qnt</pkg-filename><pkg-filesize> 12 </pkg-filesize></item>"
                     "<item><id>p5</id><pkg-filename>~_Y_Z.qnt</pkg-filename><pkg-filesize>7</pkg-filesize></item>"
                     "</library>";

    const auto english = Catalogue::parse (xml, 0);
    ASSERT_TRUE (english.has_value());
    ASSERT_EQ (english->size(), 4u); // the unsafe id is left out
    const auto& bach = (*english)[0];
    // The composer is the file name up to its first underscore; the piece name is the whole file
    // name without its extension.
    EXPECT_EQ (bach.pieceId, (PieceId { false, "Bach", "Bach_Suite_One" }));
    EXPECT_EQ (bach.sizeBytes, 3000000000LL);
    EXPECT_EQ (bach.columnText (2), "Suite");
    EXPECT_EQ (bach.columnText (7), "3.0 GB");
    EXPECT_EQ (bach.columnText (8), "01m 05s ");
    EXPECT_EQ (bach.downloadAddress(), "https://store.example/library/p1");
    EXPECT_EQ (bach.columnText (12), "2016-5-24");
    // juce::Time counts months from 0, so 4 is May. The date is taken as local midnight.
    EXPECT_EQ (bach.releaseTime, juce::Time (2016, 4, 24, 0, 0, 0, 0, true).toMilliseconds());

    EXPECT_EQ ((*english)[1].pieceId, (PieceId { false, "A", "A_B_C" }));
    EXPECT_EQ ((*english)[1].sizeBytes, 1);
    // A date written with slashes isn't understood and leaves the release time at 0.
    EXPECT_EQ ((*english)[1].releaseTime, 0);
    EXPECT_EQ ((*english)[2].pieceId.composerName, "");
    EXPECT_EQ ((*english)[2].sizeBytes, 12);
    // A name that would leave the library gives no piece, which never counts as installed.
    EXPECT_EQ ((*english)[3].pieceId.pieceName, "");
    EXPECT_EQ ((*english)[3].pieceId.composerName, "");

    const auto french = Catalogue::parse (xml, 1);
    EXPECT_EQ ((*french)[0].columnText (2), "Suite FR");
    // The second item has no name element, so its title stays empty instead of being taken from
    // the file name.
    EXPECT_EQ ((*french)[1].columnText (2), "");

    // Broken XML gives no value at all, which callers can tell apart from a catalogue with no
    // items.
    EXPECT_FALSE (Catalogue::parse ("<library><item>", 0).has_value());
    EXPECT_FALSE (Catalogue::parse ("<!DOCTYPE x [<!ENTITY a \"b\">]><library/>", 0).has_value());
    ::unsetenv ("QUINTARA_STORE_URL");
}

TEST (Catalogue, AnItemWithoutASaneSizeIsLeftOut)
{
    // The limit is inclusive: 68719476736 bytes (64 * 2^30) pass and one more doesn't. Only plain
    // digits count, so signs, exponents, hex and trailing letters drop the item, as do numbers
    // beyond 64 bits.
    const struct
    {
        const char* size; // nullptr: no size element
        juce::int64 bytes; // 0: the item is left out
    } cases[] = {
        { "1", 1 },
        { "1100000", 1100000 },
        { "68719476736", Catalogue::maxPackageBytes },
        { "68719476737", 0 },
        { "9223372036854775807", 0 },
        { "99999999999999999999999", 0 },
        { "-5", 0 },
        { "0", 0 },
        { "", 0 },
        { nullptr, 0 },
        { "12abc", 0 },
        { "1e9", 0 },
        { "0x10", 0 },
        { "+7", 0 },
    };
    for (const auto& c : cases)
    {
        const juce::String size = c.size != nullptr ? "<pkg-filesize>" + juce::String (c.size) + "</pkg-filesize>" : juce::String();
        const auto entries = Catalogue::parse ("<library><item><id>p</id><pkg-filename>Bach_Suite_One.qnt</pkg-filename>" + size
                                                   + "</item></library>",
                                               0);
        // A bad size costs only its own item; the catalogue itself still parses.
        ASSERT_TRUE (entries.has_value());
        const auto trace = c.size != nullptr ? c.size : "(none)";
        if (c.bytes == 0)
        {
            EXPECT_TRUE (entries->empty()) << trace;
        }
        else
        {
            ASSERT_EQ (entries->size(), 1u) << trace;
            EXPECT_EQ ((*entries)[0].sizeBytes, c.bytes) << trace;
        }
    }
}

TEST (Catalogue, NewEntriesSortingAndProgress)
{
    CatalogueEntry a, b;
    a.releaseTime = 1000;
    // Widened before multiplying, because 45 days are 3888000000 ms, more than a 32-bit int holds.
    const auto day = (juce::int64) 86400 * 1000;
    // An entry is new up to and including 45 days after its release; one millisecond later it no
    // longer is.
    EXPECT_TRUE (Catalogue::isNewEntry (a, 1000 + 45 * day));
    EXPECT_FALSE (Catalogue::isNewEntry (a, 1001 + 45 * day));
    EXPECT_FALSE (Catalogue::isNewEntry (b, 5));

    a.texts = { "Bach", "Piece 10" };
    b.texts = { "bach", "Piece 9" };
    a.sizeBytes = 5000000000LL;
    b.sizeBytes = 7;
    // Columns count from 1, and case is ignored.
    EXPECT_EQ (Catalogue::compare (a, b, 1), 0);
    // Digits inside text compare as numbers, so Piece 10 follows Piece 9.
    EXPECT_GT (Catalogue::compare (a, b, 2), 0);
    // Column 7 compares sizeBytes; these entries have no text for it.
    EXPECT_GT (Catalogue::compare (a, b, 7), 0);
    EXPECT_EQ (Catalogue::compare (a, a, 7), 0);

    // An unknown total of 0 gives no progress instead of a division by zero, and 5000 of 1000 is
    // capped at 1.
    EXPECT_EQ (Catalogue::progressShare (500, 0), 0.0);
    EXPECT_EQ (Catalogue::progressShare (500, 1000), 0.5);
    EXPECT_EQ (Catalogue::progressShare (5000, 1000), 1.0);
}
