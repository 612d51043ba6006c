/*
 * Screens XML text with a scanner of its own before JUCE's XmlDocument may parse it. Files and raw
 * bytes are turned into text, the size limit for their kind is applied, and both parse overloads
 * meet in parseWithinSize, which scans first and parses second. The scanner moves one cursor
 * forward, builds no tree and stops at the first thing it does not accept. XmlDocument recurses
 * into nested elements, so the depth has to be known before it starts.
 */
#include "core/SafeXml.h"

#include "core/OutsideFile.h"
#include "core/OutsideText.h"

#include <climits>
#include <cstring>

namespace
{
using Pointer = juce::String::CharPointerType;

// Follows JUCE's XmlDocument over a text and measures the element nesting it would
// recurse into. It accepts a strict subset of what the parser reads and stops with a
// reason at anything else.
class Scanner
{
public:
    // The cursor points into the string's own buffer, so the text must outlive the scanner.
    Scanner (const juce::String& text, int depthLimit) : p (text.getCharPointer()), limit (depthLimit) {}

    // True means only that nothing was refused. Elements left open and closing tags with the wrong
    // name pass here and are left to XmlDocument.
    bool run()
    {
        for (;;)
        {
            const auto c = *p;
            if (c == 0)
                return true;

            if (c == '<')
            {
                if (! markup())
                    return false;
            }
            else if (c == '&')
            {
                if (! reference())
                    return false;
            }
            else
            {
                ++p;
            }
        }
    }

    // Self-closing tags are not counted: "<a><b/></a>" gives 1, "<a><b></b></a>" gives 2.
    int deepest = 0;
    juce::String failure;

private:
    bool fail (const juce::String& reason)
    {
        failure = reason;
        return false;
    }

    // Looks ahead without moving the cursor. The text's terminator matches no character, so the
    // comparison cannot run past the end.
    bool startsWith (const char* ascii) const
    {
        auto q = p;
        for (; *ascii != 0; ++ascii, ++q)
            if (*q != (juce::juce_wchar) (unsigned char) *ascii)
                return false;
        return true;
    }

    // Moves past the next occurrence of the terminator, as the parser's indexOf does.
    bool skipPast (const char* terminator, const char* what)
    {
        // The index counts characters from the cursor, as does the pointer's +=. At "ab-->" it is
        // 2, and the cursor moves 5.
        const auto index = p.indexOf (juce::CharPointer_ASCII (terminator));
        if (index < 0)
            return fail ("unterminated " + juce::String (what));
        p += index + (int) std::strlen (terminator);
        return true;
    }

    // The parser's whitespace: ' ' and the characters 9 to 13.
    static bool isSpace (juce::juce_wchar c) noexcept { return c == ' ' || (c >= 9 && c <= 13); }

    // The parser's identifier characters.
    static bool isNameChar (juce::juce_wchar c) noexcept
    {
        if (c < 160)
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                || c == '_' || c == '-' || c == ':' || c == '.';
        return juce::CharacterFunctions::isLetterOrDigit (c);
    }

    void skipSpaces()
    {
        while (isSpace (*p))
            ++p;
    }

    void skipName()
    {
        while (isNameChar (*p))
            ++p;
    }

    // Entered with the cursor on '<'. Comments and CDATA also begin with "<!", so they must be
    // tested before the general refusal of declarations.
    bool markup()
    {
        if (startsWith ("<!--"))
        {
            // The opening is stepped over first; otherwise the "-->" inside "<!-->" would count as
            // the comment's end.
            p += 4;
            return skipPast ("-->", "comment");
        }
        if (startsWith ("<![CDATA["))
        {
            p += 9;
            return skipPast ("]]>", "CDATA section");
        }
        if (startsWith ("<!"))
            return fail ("markup declarations (DOCTYPE, ENTITY) are not accepted");
        if (startsWith ("<?"))
        {
            // Inside an element, the parser skips a processing instruction and then steps
            // back before it when text follows, for ever.
            if (depth > 0)
                return fail ("a processing instruction inside an element");
            p += 2;
            return skipPast ("?>", "processing instruction");
        }
        if (startsWith ("</"))
        {
            if (! skipPast (">", "closing tag"))
                return false;
            // Surplus closing tags stop at 0. If the depth went negative, they would hide the same
            // number of levels opened after them.
            depth = juce::jmax (0, depth - 1);
            return true;
        }
        return tag();
    }

    // Reads one opening tag with its attributes. Only a tag ending in '>' raises the depth; one
    // ending in "/>" has no content to recurse into.
    bool tag()
    {
        ++p;
        if (! isNameChar (*p))
            return fail ("a tag without a name");
        skipName();

        for (;;)
        {
            skipSpaces();
            const auto c = *p;

            if (c == '/' && p[1] == '>')
            {
                p += 2;
                return true;
            }

            if (c == '>')
            {
                ++p;
                // Raised before the test, so with a limit of 2 the scan of "<a><b><c>" fails at
                // the third tag without reading on.
                deepest = juce::jmax (deepest, ++depth);
                if (deepest > limit)
                    return fail ("elements nested deeper than " + juce::String (limit) + " levels");
                return true;
            }

            if (! isNameChar (c))
                return fail (c == 0 ? juce::String ("an unterminated tag") : juce::String ("a malformed tag"));

            skipName();
            skipSpaces();
            if (*p != '=')
                return fail ("an attribute without a value");
            ++p;
            skipSpaces();

            // The opening quote is remembered because the other kind may stand inside the value,
            // as in "it's".
            const auto quote = *p;
            if (quote != '"' && quote != '\'')
                return fail ("an attribute value without quotes");
            ++p;

            // Only the quote, '&' and the end of the text matter here. A '<' or '>' in a value is
            // plain text and does not change the depth.
            for (auto v = *p; v != quote; v = *p)
            {
                if (v == 0)
                    return fail ("an unterminated attribute value");
                if (v == '&')
                {
                    // Moves past the whole reference, so an encoded quote does not end the value.
                    if (! reference())
                        return false;
                }
                else
                {
                    ++p;
                }
            }
            ++p;
        }
    }

    // Without a DTD only the five predefined entities and character references exist.
    // Anything else would make the parser search for the next ';', wherever it is.
    bool reference()
    {
        ++p;
        // Each name includes its ';', so "&ampx;" does not pass as "&amp;".
        for (const char* name : { "amp;", "lt;", "gt;", "quot;", "apos;" })
        {
            if (startsWith (name))
            {
                p += (int) std::strlen (name);
                return true;
            }
        }

        if (*p != '#')
            return fail ("an entity reference other than the predefined ones");
        ++p;

        const bool hex = *p == 'x' || *p == 'X';
        if (hex)
            ++p;

        juce::int64 code = 0;
        int digits = 0;
        // The end of the text is no digit, so it fails here too. At most eight digits are taken,
        // leading zeros included, which keeps the code below 2^32 and far from overflow.
        // "&#x1F600;" has five digits and gives 128512.
        for (; *p != ';'; ++p, ++digits)
        {
            const auto value = hex ? juce::CharacterFunctions::getHexDigitValue (*p)
                                   : (*p >= '0' && *p <= '9' ? (int) (*p - '0') : -1);
            if (value < 0 || digits >= 8)
                return fail ("a malformed character reference");
            code = code * (hex ? 16 : 10) + value;
        }
        ++p;

        // No digits at all, as in "&#;", reaches this test with a code of 0.
        if (digits == 0 || code == 0 || code > 0x10ffff)
            return fail ("a character reference outside Unicode");
        // A surrogate alone is no character: the parser would put it into a string that no
        // longer converts to valid UTF-8.
        if (code >= 0xd800 && code <= 0xdfff)
            return fail ("a character reference to a surrogate");
        return true;
    }

    Pointer p;
    int limit;
    // Elements open at the cursor; 0 outside the root element.
    int depth = 0;
};

juce::String tooLarge (SafeXml::Kind kind)
{
    return OutsideFile::describe (OutsideFile::Problem::tooLarge, SafeXml::maxBytes (kind));
}

// The caller must have checked the size. On return either root is set or failure says why not.
SafeXml::Result parseWithinSize (const juce::String& text)
{
    SafeXml::Result result;
    // An empty text would pass the scan, so it is named here.
    result.failure = text.isEmpty() ? juce::String ("empty") : SafeXml::refusal (text);
    if (result.failure.isNotEmpty())
        return result;

    juce::XmlDocument document (text);
    result.root = document.getDocumentElement();
    if (result.root == nullptr)
        result.failure = "not XML: " + (document.getLastParseError().isNotEmpty() ? document.getLastParseError()
                                                                                  : juce::String ("no root element"));
    return result;
}
} // namespace

size_t SafeXml::maxBytes (Kind kind) noexcept
{
    switch (kind)
    {
        case Kind::metadata: return 1024 * 1024;
        case Kind::settings: return 64 * 1024;
        case Kind::bookmark: return 1024 * 1024;
        case Kind::list: return 1024 * 1024;
        case Kind::catalogue: return 8 * 1024 * 1024;
    }
    // A value outside the enum gets a limit of 0, which refuses all input but the empty one.
    return 0;
}

juce::String SafeXml::refusal (const juce::String& text)
{
    Scanner scanner (text, maxDepth);
    return scanner.run() ? juce::String() : scanner.failure;
}

// The limit is INT_MAX, so depth itself is not a reason for refusal. -1 means the scanner refused
// the text; 0 means that no element with a separate closing tag was opened.
int SafeXml::nestingDepth (const juce::String& text)
{
    Scanner scanner (text, INT_MAX);
    return scanner.run() ? scanner.deepest : -1;
}


SafeXml::Result SafeXml::parse (const juce::String& text, Kind kind)
{
    if (text.getNumBytesAsUTF8() > maxBytes (kind))
        return { nullptr, tooLarge (kind) };
    return parseWithinSize (text);
}

SafeXml::Result SafeXml::parse (const void* data, size_t size, Kind kind)
{
    // The limit is on the bytes as stored: UTF-16 text grows when it becomes UTF-8.
    if (size > maxBytes (kind))
        return { nullptr, tooLarge (kind) };

    // Goes past the text overload, which would measure again after decoding: 1 MiB of UTF-16 can
    // become 1.5 MiB of UTF-8 and would then be refused.
    return parseWithinSize (OutsideText::fromBytes (data, size));
}

SafeXml::Result SafeXml::read (const juce::File& file, Kind kind)
{
    juce::MemoryBlock data;
    // The limit is handed to the read itself, and the byte overload of parse applies the same one
    // again.
    if (const auto problem = OutsideFile::read (file, maxBytes (kind), data); problem != OutsideFile::Problem::none)
        return { nullptr, OutsideFile::describe (problem, maxBytes (kind)) };
    return parse (data.getData(), data.getSize(), kind);
}
