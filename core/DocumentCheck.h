#pragma once

#include <juce_core/juce_core.h>

/** Decides whether a document that came with a piece, or that the user drops onto one,
    may be handed to the desktop. The desktop picks the application from the file's name
    and, for some types, from its first bytes, so both are checked against a short list of
    document types; anything else (programs, launchers, web pages, archives, scripts) is
    refused whatever it is called.

    - The name: well-formed UTF-8 without control characters (C0, DEL, C1) and without the
      characters that change the direction of text (U+061C, U+200E, U+200F, U+202A to
      U+202E, U+2066 to U+2069), which can make "exe.pdf" read as a PDF.
    - The type, from the lower-cased extension: PDF; PNG, JPEG, GIF and WebP pictures;
      plain text and Markdown; WAV, AIFF, FLAC, Ogg, MP3 and MPEG-4 audio or video;
      MusicXML (".musicxml" and ".xml" with a score-partwise or score-timewise root, and
      the compressed ".mxl"); ODT, ODS, DOCX, XLSX, DOC and RTF documents. SVG is not
      listed: the desktop often opens it in a web browser, which runs its scripts.
    - The content: the first bytes carry the type's signature. A ZIP-based document's
      first entry must not make it a Java archive (META-INF/, or the 0xCAFE marker) and an
      OpenDocument's must name its own type. A text is whole well-formed UTF-8 without
      control characters other than tab, CR and LF, and does not begin (after a byte-order
      mark and blanks) with "#!", with markup ("<", read as a web page) or with a desktop
      entry, nor holds a desktop entry's group line anywhere. A MusicXML text has only a
      declaration, comments and a DOCTYPE without internal subset before its root, and no
      style sheet, XHTML or SVG anywhere (a browser showing it would run their scripts).
    - The file (for opening): a regular file of its own, not a link, pipe, device or
      folder, without any execute permission.

    Any thread; reads at most maxTextBytes of a text and a few hundred bytes otherwise,
    never blocking on a FIFO.
*/
class DocumentCheck
{
public:
    enum class Problem
    {
        none,
        notPlainFile,    ///< missing, a link, folder, pipe, device or socket
        executable,      ///< carries an execute permission
        unsafeName,      ///< control or text-direction characters, or not UTF-8
        typeNotAllowed,  ///< the extension is not one of the document types
        contentMismatch, ///< the bytes are not what the extension says
        unreadable       ///< cannot be read, or a text too large to check
    };

    /** For a file about to be opened by the desktop: everything above. */
    static Problem check (const juce::File& file);

    /** For a file about to be copied into a piece as a plain, non-executable document:
        the name, type and content of what it names (a link is followed, permissions are
        not looked at), so that the copy passes check. */
    static Problem checkBeforeCopy (const juce::File& file);

    /** True when the name has no character that the name check refuses. */
    static bool isSafeName (const juce::String& fileName);

    /** The name with every refused character shown as U+FFFD, for messages and lists. */
    static juce::String printableName (const juce::String& fileName);

    /** A text (or MusicXML) larger than this is not checked, so not opened. */
    static constexpr size_t maxTextBytes = 32 * 1024 * 1024;

private:
    static Problem checkFile (const juce::File& file, bool forOpening);
};
