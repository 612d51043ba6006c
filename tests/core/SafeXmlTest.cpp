/*
 * Checks SafeXml from raw text to parsed tree. nestingDepth and refusal are tried on text alone;
 * parse must then give the same reason as refusal and return no root. Documents written by JUCE
 * itself have to come through unchanged, so the checks may not be too strict. The file tests go
 * through read, which adds a size limit for each kind and turns away what is not a regular file.
 * The last test passes raw bytes and checks that the strings taken from the tree hold valid UTF-8.
 */
#include <gtest/gtest.h>

#include "core/SafeXml.h"
#include "core/StrictUtf8.h"

#include <sys/stat.h>

namespace
{
// Creates its folder on construction and removes it with all contents at the end of the test.
struct TempFolder
{
    juce::File folder = juce::File::createTempFile ("xml");
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
};

juce::String repeated (const char* text, int times) { return juce::String::repeatedString (text, times); }
} // namespace

TEST (SafeXml, TheTokenizerMeasuresNestingAsTheParserRecurses)
{
    // The number is the most start tags open at once; an element closed by "/>" adds no level. In
    // the first case A and C are open together, which gives 2, and B and D do not count. Tags in
    // comments, CDATA, processing instructions and quoted values are skipped. In the last case A
    // is closed before B and C open, so the answer is 2, not 3.
    const std::pair<juce::String, int> cases[] = {
        { "<?xml version=\"1.0\"?><!-- <a><b><c> --><A><B x=\"1\"/><C><D/></C></A>", 2 },
        { "<A x='/>' y=\"/>\"><B><C/></B></A>", 2 },
        { "<A><![CDATA[<x><x><x>]]><B>t &lt;x&gt; &#60;y&#x3e;</B></A>", 2 },
        { "<?pi <x><x> ?><A><B/></A><?after <y> ?>", 1 },
        { "<A\n  b = \"1\"\t>text > more</A>", 1 },
        { "<A></A><B><C></C></B>", 2 },
    };

    for (const auto& [text, depth] : cases)
        EXPECT_EQ (SafeXml::nestingDepth (text), depth) << text;
}

TEST (SafeXml, HostileTextsAreRefusedBeforeTheParserSeesThem)
{
    struct Case
    {
        const char* name;
        juce::String text;
        const char* reason; // a word of the reason
    };

    // Every element is closed again, so the one level above the limit is the sole reason to refuse
    // it.
    const auto deep = repeated ("<x>", SafeXml::maxDepth + 1) + repeated ("</x>", SafeXml::maxDepth + 1);
    // What fooled a guard that took every "/>" for the end of an element.
    const auto deepBehindQuotes = "<r a=\"" + repeated ("/>", 100000) + "\">" + repeated ("<x>", 100000);
    // The comment holds as many "/>" as there are open tags after it, so a count that looked
    // inside comments would come out even.
    const auto deepBehindComment = "<r><!-- " + repeated ("/>", 1000) + " -->" + repeated ("<x>", 1000);

    // The numeric references sit on the edges of what is allowed: 0x110000 is one past the last
    // code point, 0xD800 is the first high surrogate and 57343 (0xDFFF) the last low one. In the
    // case with the later semicolon, a search for the end of "&z" would run past the quote and
    // over two start tags.
    const Case cases[] = {
        { "self-referencing entity", "<!DOCTYPE r [<!ENTITY a \"X&a;\">]><r v=\"&a;\"/>", "DOCTYPE" },
        { "billion laughs", "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;\">]><l>&b;</l>", "DOCTYPE" },
        { "doctype in lower case", "<!doctype r><r/>", "DOCTYPE" },
        { "declaration inside the root", "<r><!ENTITY a \"x\"></r>", "DOCTYPE" },
        { "undeclared entity", "<r v=\"&a;\"/>", "entity" },
        { "entity name running to a later semicolon", "<r v=\"&z\"><x><x>;\"/>", "entity" },
        { "ampersand in text", "<r>fish & chips</r>", "entity" },
        { "character reference zero", "<r>&#0;</r>", "reference" },
        { "character reference too large", "<r>&#x110000;</r>", "reference" },
        { "character reference without digits", "<r>&#x;</r>", "reference" },
        { "character reference to a high surrogate", "<r v=\"&#xD800;\"/>", "surrogate" },
        { "character reference to a low surrogate", "<r>&#57343;</r>", "surrogate" },
        { "nested one level too deep", deep, "nested" },
        { "deep nesting behind quoted />", deepBehindQuotes, "nested" },
        { "deep nesting behind a comment", deepBehindComment, "nested" },
        { "unquoted attribute", "<r a=1/>", "quotes" },
        { "attribute without value", "<r a/>", "value" },
        { "tag without name", "< r/>", "name" },
        { "unterminated comment", "<r><!-- </r>", "comment" },
        { "unterminated attribute", "<r a=\"x/>", "attribute" },
        { "processing instruction followed by text", "<r><?pi?>text</r>", "processing instruction" },
        { "truncated tag", "<PIECE_DATA><GLOBAL><PEAK value=\"0.9\"", "tag" },
    };

    for (const auto& c : cases)
    {
        const auto reason = SafeXml::refusal (c.text);
        // A single word is compared, without regard to case, so the wording can change while the
        // cause stays pinned.
        EXPECT_TRUE (reason.containsIgnoreCase (c.reason)) << c.name << ": " << reason;

        const auto result = SafeXml::parse (c.text, SafeXml::Kind::catalogue);
        EXPECT_EQ (result.root, nullptr) << c.name;
        // parse has to report the very text refusal gave, which ties its failure to that check and
        // not to a later parser error.
        EXPECT_EQ (result.failure, reason) << c.name;
    }
}

TEST (SafeXml, TheSystemsOwnDocumentsPassUnchanged)
{
    juce::XmlElement root ("PIECE_DATA");
    auto* global = root.createNewChildElement ("GLOBAL");
    // The value mixes what has to be escaped when written (ampersand, quotes, angle brackets) with
    // an accent, a line break and a tab. A check that took the written escapes for unknown
    // entities would refuse it.
    global->createNewChildElement ("COMPOSER_DESCRIPTION_FR")
        ->setAttribute ("value", juce::String::fromUTF8 ("Ludwig & \"Louis\" <van> B\xc3\xa9" "ethoven\r\n\ttab 'x'"));
    global->createNewChildElement ("PEAK")->setAttribute ("value", "0.80000001192092895508");
    root.createNewChildElement ("BARS")->addTextElement ("a < b && c > d");

    const auto text = root.toString();
    const auto result = SafeXml::parse (text, SafeXml::Kind::metadata);
    ASSERT_NE (result.root, nullptr) << result.failure;
    EXPECT_TRUE (result.failure.isEmpty());
    // With false, the order of attributes has to match as well.
    EXPECT_TRUE (result.root->isEquivalentTo (&root, false));
}

TEST (SafeXml, FilesAreReadWithinTheirKindsLimit)
{
    TempFolder temp;
    const auto file = temp.folder.getChildFile ("settings.xml");
    const auto limit = SafeXml::maxBytes (SafeXml::Kind::settings);
    // Fills up with spaces after the root element, which XML permits. The head is plain ASCII, so
    // its length in characters equals its length in bytes and the file gets exactly the size asked
    // for.
    const auto padded = [] (size_t size) {
        const juce::String head ("<SETTINGS><LANGUAGE value=\"1\"/></SETTINGS>");
        return head + juce::String::repeatedString (" ", (int) (size - (size_t) head.length()));
    };

    file.replaceWithText (padded (limit));
    const auto atLimit = SafeXml::read (file, SafeXml::Kind::settings);
    ASSERT_TRUE (atLimit) << atLimit.failure;
    EXPECT_EQ (atLimit.root->getChildByName ("LANGUAGE")->getIntAttribute ("value"), 1);

    // One byte over the settings limit. The same file is then read as metadata and accepted, which
    // shows that the limit depends on the kind and that the padding itself is not at fault.
    file.replaceWithText (padded (limit + 1));
    EXPECT_TRUE (SafeXml::read (file, SafeXml::Kind::settings).failure.startsWith ("larger than"));
    EXPECT_TRUE (SafeXml::read (file, SafeXml::Kind::metadata));

    struct Case
    {
        const char* name;
        // A function, so that each file is made when its case runs and not while the table is
        // built.
        std::function<juce::File()> make;
        const char* failure;
    };

    const Case cases[] = {
        { "missing", [&] { return temp.folder.getChildFile ("none.xml"); }, "no such file" },
        { "empty", [&] { auto f = temp.folder.getChildFile ("empty.xml"); f.create(); return f; }, "empty" },
        { "folder", [&] { return temp.folder; }, "not a regular file" },
        { "fifo", [&] {
              // Opening a pipe for reading waits for a writer, and this one has none, so read must
              // recognise it before opening it.
              auto f = temp.folder.getChildFile ("fifo.xml");
              ::mkfifo (f.getFullPathName().toRawUTF8(), 0600);
              return f;
          }, "not a regular file" },
        { "binary", [&] {
              auto f = temp.folder.getChildFile ("binary.xml");
              const unsigned char bytes[] = { 0x89, 'P', 'N', 'G', 0, 1, 2, 0xff, 0xfe };
              f.replaceWithData (bytes, sizeof (bytes));
              return f;
          }, "not XML" },
        { "truncated", [&] {
              // Well formed up to the point where the closing SETTINGS tag is missing.
              auto f = temp.folder.getChildFile ("cut.xml");
              f.replaceWithText ("<SETTINGS><LANGUAGE value=\"1\"/>");
              return f;
          }, "not XML" },
    };

    for (const auto& c : cases)
    {
        const auto result = SafeXml::read (c.make(), SafeXml::Kind::settings);
        EXPECT_EQ (result.root, nullptr) << c.name;
        // Compares the start of the message only, so details may follow it.
        EXPECT_TRUE (result.failure.startsWith (c.failure)) << c.name << ": " << result.failure;
    }
}

TEST (SafeXml, Utf16FilesAreReadAndMeasuredAsStored)
{
    TempFolder temp;
    const auto file = temp.folder.getChildFile ("utf16.xml");
    {
        // The inner block closes the stream, so that all bytes are in the file before it is read.
        juce::FileOutputStream out (file);
        // The two flags ask for UTF-16 and a byte-order mark; the null pointer leaves line endings
        // as they are.
        out.writeText ("<SETTINGS><LANGUAGE value=\"1\"/></SETTINGS>", true, true, nullptr);
    }
    const auto result = SafeXml::read (file, SafeXml::Kind::settings);
    ASSERT_TRUE (result) << result.failure;
    EXPECT_EQ (result.root->getChildByName ("LANGUAGE")->getIntAttribute ("value"), 1);
}

TEST (SafeXml, ValuesWithOverlongUtf8OrSurrogatesNeverReachAStringAsTheyAre)
{
    // A package's metadata value and a bookmark's POSITION, as crafted files held them:
    // JUCE's own check takes these bytes for UTF-8, and the strings it then made overflowed
    // in trimStart, substring and getFileName.
    const struct
    {
        const char* label;
        // Kept as raw bytes, so that no juce::String touches them before parse does. E0 80 B1 and
        // E0 80 B2 are three-byte spellings of "1" (0x31) and "2" (0x32), which UTF-8 allows in
        // one byte each.
        std::string bytes;
        SafeXml::Kind kind;
        const char* element;
    } cases[] = {
        { "metadata value", "<PIECE_DATA><GLOBAL><COMPOSER_DESCRIPTION_EN value=\" \xf0\x80\x81\x81\xf0\x80\x81\x81/x\"/></GLOBAL></PIECE_DATA>",
          SafeXml::Kind::metadata, "GLOBAL" },
        { "bookmark position", "<BOOKMARK><GLOBAL_STATE><POSITION value=\"\xe0\x80\xb1\xe0\x80\xb2\"/></GLOBAL_STATE></BOOKMARK>",
          SafeXml::Kind::bookmark, "GLOBAL_STATE" },
        { "surrogate", "<BOOKMARK><GLOBAL_STATE><POSITION value=\"\xed\xa0\x80 1\"/></GLOBAL_STATE></BOOKMARK>",
          SafeXml::Kind::bookmark, "GLOBAL_STATE" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto result = SafeXml::parse (c.bytes.data(), c.bytes.size(), c.kind);
        // These documents are not refused: parse has to return a tree, and the checks below look
        // at what became of the bytes.
        ASSERT_NE (result.root, nullptr) << result.failure;
        const auto* holder = result.root->getChildByName (c.element);
        ASSERT_NE (holder, nullptr);
        const auto value = holder->getChildElement (0)->getStringAttribute ("value");
        EXPECT_TRUE (StrictUtf8::isValid (value));

        // Every character the string counts is one it holds, so its copies stay in bounds.
        EXPECT_TRUE (StrictUtf8::isValid (value.trimStart()));
        // Cuts at each position up to and including the end, where the piece is empty, so no
        // starting point may split a character.
        for (int start = 0; start <= value.length(); ++start)
            EXPECT_TRUE (StrictUtf8::isValid (value.substring (start)));
        // The path is only taken apart as text and no file is needed. For the metadata value the
        // name starts after its last slash, so it is "x".
        EXPECT_TRUE (StrictUtf8::isValid (juce::File ("/tmp/" + value).getFileName()));
    }
}
