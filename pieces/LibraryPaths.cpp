/*
 * Turns composer and piece names into paths inside the libraries, and lists what is there. The
 * base folders are created on the way down as they are asked for, whereas a piece path is only
 * computed. Names are checked as text before they are joined to a folder, and a name that fails
 * gives an invalid file, which callers must test for. What a path really leads to is a separate
 * question, answered by resolvedPath and resolvesWhereItIsNamed.
 */
#include "pieces/LibraryPaths.h"

#include "core/FolderListing.h"
#include "core/SafePath.h"
#include "core/StrictUtf8.h"

#include <cstdlib>
#include <cstring>

juce::File LibraryPaths::documentsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

juce::File LibraryPaths::childFolder (const juce::File& parent, const char* child)
{
    // The child comes with its own leading slash, since the two strings are simply joined. The
    // path is returned even if the folder could not be created.
    const juce::File folder (parent.getFullPathName() + child);
    if (! folder.isDirectory())
        folder.createDirectory();
    return folder;
}

juce::File LibraryPaths::dataFolder() { return childFolder (documentsFolder(), "/Quintara"); }
juce::File LibraryPaths::libraryFolder() { return childFolder (dataFolder(), "/Library"); }
juce::File LibraryPaths::userLibraryFolder() { return childFolder (libraryFolder(), "/UserLib"); }
juce::File LibraryPaths::storeLibraryFolder() { return childFolder (libraryFolder(), "/QuintaraLib"); }
juce::File LibraryPaths::bookmarkListsFolder() { return childFolder (dataFolder(), "/BookmarkLists"); }

// The limit counts UTF-8 bytes, not characters: with a 5-byte suffix, 250 bytes remain for the
// name, and an "é" uses two of them.
bool LibraryPaths::isSafeFolderName (const juce::String& name, int suffixBytes)
{
    if (! name.containsNonWhitespaceChars() || name == "." || name == ".." || name.containsAnyOf ("/\\"))
        return false;

    // A file system takes at most 255 bytes per name, suffix included.
    if (name.getNumBytesAsUTF8() + (size_t) suffixBytes > maxNameBytes)
        return false;

    // Control characters (C0, DEL and C1) make names that fail or mislead on disk.
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || (*p >= 0x7f && *p <= 0x9f))
            return false;

    return true;
}

juce::String LibraryPaths::resolvedPath (const juce::File& file)
{
    // With a null buffer realpath allocates the result, which is freed below. It returns null for
    // a missing file or a broken link, so an empty path also means "not there".
    char* resolved = ::realpath (file.getFullPathName().toRawUTF8(), nullptr);
    if (resolved == nullptr)
        return {};
    // A link may lead to a name that is not UTF-8: such a path is not one to use.
    juce::String path;
    StrictUtf8::toString (resolved, std::strlen (resolved), path);
    std::free (resolved);
    return path;
}

bool LibraryPaths::resolvesWhereItIsNamed (const juce::File& folder, bool isUser)
{
    const auto library = libraryFolder (isUser);
    if (! folder.isAChildOf (library))
        return false;

    const auto resolvedLibrary = resolvedPath (library);
    const auto resolved = resolvedPath (folder);
    // Both sides are resolved, so a link above the library does no harm, but one below it changes
    // the result: a composer folder "A" linked to "/tmp/A" resolves to that path and not to the
    // library's path plus "/A".
    return resolvedLibrary.isNotEmpty() && resolved.isNotEmpty()
        && resolved == resolvedLibrary + "/" + folder.getRelativePathFrom (library);
}

juce::File LibraryPaths::composerFolder (bool isUser, const juce::String& composer, bool create)
{
    if (! isSafeFolderName (composer))
        return {};

    const auto folder = SafePath::join (libraryFolder (isUser), composer);
    if (folder == juce::File())
        return {};
    if (create && ! folder.isDirectory())
        folder.createDirectory();
    return folder;
}

juce::File LibraryPaths::pieceFolder (const PieceId& id)
{
    return piecePath (id, false);
}

juce::File LibraryPaths::pieceEntry (const PieceId& id)
{
    return piecePath (id, true);
}

juce::File LibraryPaths::piecePath (const PieceId& id, bool mayBeALink)
{
    // The extension's length is passed along so that the complete folder name, not just the piece
    // name, stays within the limit.
    if (! isSafeFolderName (id.composerName) || ! isSafeFolderName (id.pieceName, (int) std::strlen (pieceExtension)))
        return {};

    const auto composer = composerFolder (id.isUser, id.composerName, false);
    if (composer == juce::File())
        return {};
    return mayBeALink ? SafePath::joinEntry (composer, id.pieceName + pieceExtension)
                      : SafePath::join (composer, id.pieceName + pieceExtension);
}

juce::StringArray LibraryPaths::listComposers (bool isUser)
{
    juce::StringArray names;
    FolderListing::Options folders;
    folders.files = false;
    folders.links = true;
    // Links are listed without regard to their target; isDirectory follows them and drops those
    // that are broken or lead to a file.
    for (const auto& entry : FolderListing::list (libraryFolder (isUser), folders))
        if (entry.kind == FolderListing::Kind::folder || entry.file.isDirectory())
            names.add (entry.name);
    return names;
}

juce::StringArray LibraryPaths::listPieces (bool isUser, const juce::String& composer)
{
    juce::StringArray names;
    const auto folder = composerFolder (isUser, composer, false);
    if (! folder.isDirectory())
        return names;

    FolderListing::Options pieces;
    pieces.links = true;
    pieces.suffixes = { pieceExtension };
    // The extension is taken off because piecePath adds it again, so a listed name can go straight
    // into a PieceId.
    for (const auto& entry : FolderListing::list (folder, pieces))
        names.add (entry.name.dropLastCharacters ((int) std::strlen (pieceExtension)));
    return names;
}

LibraryPaths::PieceNameParts LibraryPaths::splitPieceName (const juce::String& pieceName)
{
    juce::StringArray fields;
    // Empty fields are kept so that positions hold: "A__C" gives "A", "" and "C", as the second
    // search starts at index 2 and finds the underscore right there.
    for (int start = 0;;)
    {
        const int end = pieceName.indexOfChar (start, '_');
        fields.add (pieceName.substring (start, end < 0 ? pieceName.length() : end));
        if (end < 0)
            break;
        start = end + 1;
    }

    PieceNameParts parts;
    // Fewer than three fields leave all parts empty. The fourth is optional, since a StringArray
    // returns an empty string past its end, and further fields are ignored.
    if (fields.size() < 3)
        return parts;

    parts.composer = fields[0];
    parts.title = fields[1];
    parts.detail = fields[2];
    parts.scoreInfo = fields[3];
    return parts;
}
